/*
 * Drives a single libmpv player held in one process-wide EngineState. StartVideoEngine creates it,
 * sets its options before initializing it, observes five properties and starts RunEvents on its
 * own thread. That thread copies property changes into atomic CachedState fields and hands file
 * ends and the file-loaded message to the main thread through callbacks copied from the playback
 * ports. Main-thread calls go straight to the player through small Set and Run helpers, which fail
 * quietly while no player exists. LoadVideo, OnVideoFileLoaded and Seek together hold an absolute
 * seek asked for before the file opens, then apply it once it has.
 */
#include "video/video_engine.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/command_ids.h"
#include "base/log.h"
#include "platform/paths.h"
#include "playback/playback_ports.h"
#include "store/settings_file.h"
#include "video/mpv_library.h"
#include "video/player_calls.h"

namespace lumen::video {

namespace {

// The longest a single wait for events blocks, so the loop notices running turning false within
// about a tenth of a second; ShutdownVideoEngine waits up to kThreadStopWait for that.
constexpr double kEventWaitSeconds = 0.1;
constexpr auto kThreadStopWait = std::chrono::milliseconds(3000);

// Written by the event thread, read anywhere.
struct CachedState {
    std::atomic<double> position{0};
    std::atomic<double> duration{0};
    std::atomic<bool> paused{true};
    std::atomic<bool> idle{true};
    std::atomic<bool> end_reached{false};
    // Set by LoadVideo until the player starts the new file, so a late end of the file it
    // had does not move the playlist on.
    std::atomic<bool> awaiting_start{false};

    // Back to the no-file state: paused and idle are true, so VideoIsPaused and VideoIsPlaying
    // both read false.
    void Reset() {
        position = 0;
        duration = 0;
        paused = true;
        idle = true;
        end_reached = false;
        awaiting_start = false;
    }
};

// How the event thread reaches the main thread; copied at start so the thread never reads
// what the main thread may replace.
struct Posts {
    std::function<void(int command, intptr_t lparam)> command;
    std::function<void(int message)> message;
};

// The one engine instance: loading and pending_seek are touched only by main-thread code here,
// while running and cached are shared with the event thread.
struct EngineState {
    const MpvApi* api = nullptr;
    mpv_handle* player = nullptr;
    std::atomic<bool> running{false};
    std::thread event_thread;
    std::future<void> thread_done;
    CachedState cached;
    bool loading = false;                // LoadVideo ran; the file-loaded message not yet seen
    std::optional<double> pending_seek;  // an absolute seek asked for while loading
    std::string test_video_output;
    std::string test_audio_output;
};

EngineState& Engine() {
    static EngineState state;
    return state;
}

// Copies one observed property into the cache, reading its data by the format it was observed with
// in StartVideoEngine: a double for time-pos and duration, an int flag for the rest. A name it
// does not know is ignored.
void StoreProperty(const mpv_event_property& property, const Posts& posts) {
    CachedState& cached = Engine().cached;
    const std::string name = property.name != nullptr ? property.name : "";
    // Until the new file starts, times and ends belong to the file it replaces.
    const bool stale = cached.awaiting_start;
    // While stale, only pause and idle-active get through; otherwise a late time-pos of the old
    // file would overwrite the zeros LoadVideo set, and a late eof-reached would skip the new
    // file.
    if (stale && name != "pause" && name != "idle-active") return;
    if (property.format == MPV_FORMAT_DOUBLE && property.data != nullptr) {
        const double value = *static_cast<double*>(property.data);
        if (name == "time-pos")
            cached.position = value;
        else if (name == "duration")
            cached.duration = value;
    } else if (property.format == MPV_FORMAT_FLAG && property.data != nullptr) {
        const bool value = *static_cast<int*>(property.data) != 0;
        if (name == "pause") {
            cached.paused = value;
        } else if (name == "idle-active") {
            cached.idle = value;
        } else if (name == "eof-reached") {
            cached.end_reached = value;
            // With keep-open set to yes the player pauses on the last frame instead of ending the
            // file, so this flag turning true is what moves the playlist to the next entry.
            if (value && posts.command) posts.command(cmd::kNext, 0);
        }
    }
}

// Takes api, player and posts by value, so apart from running and cached it reads nothing the main
// thread later replaces. It stops when running turns false, whether ShutdownVideoEngine or a
// SHUTDOWN event set it, and then fulfils done.
void RunEvents(const MpvApi* api, mpv_handle* player, Posts posts, std::promise<void> done) {
    EngineState& engine = Engine();
    while (engine.running) {
        mpv_event* event = api->wait_event(player, kEventWaitSeconds);
        if (event == nullptr) continue;
        switch (event->event_id) {
            case MPV_EVENT_SHUTDOWN:
                engine.running = false;
                break;
            case MPV_EVENT_START_FILE:
                // The new file has started, so property changes and ends from here on belong to
                // it.
                engine.cached.awaiting_start = false;
                break;
            case MPV_EVENT_FILE_LOADED:
                // Handled on the main thread, which calls OnVideoFileLoaded to apply a pending
                // seek.
                if (posts.message) posts.message(msg::kVideoFileLoaded);
                break;
            case MPV_EVENT_END_FILE: {
                const auto* end = static_cast<mpv_event_end_file*>(event->data);
                if (end == nullptr) break;
                // An end by EOF counts only once the new file has started; an end with reason
                // ERROR is logged with the player's error text and posts nothing, so the playlist
                // stays where it is.
                if (end->reason == MPV_END_FILE_REASON_EOF && !engine.cached.awaiting_start &&
                    posts.command)
                    posts.command(cmd::kNext, 0);
                else if (end->reason == MPV_END_FILE_REASON_ERROR)
                    LogFormat("MPV", "The file could not be played: %s",
                              api->error_string(end->error));
                break;
            }
            case MPV_EVENT_PROPERTY_CHANGE:
                if (event->data != nullptr)
                    StoreProperty(*static_cast<mpv_event_property*>(event->data), posts);
                break;
            default:
                break;
        }
    }
    // Set after the loop so that ShutdownVideoEngine can wait with a time limit instead of joining
    // blindly.
    done.set_value();
}

// A refused option is logged with the player's error text and returns false. ConfigurePlayer
// ignores the result and goes on with the rest, so one bad option does not stop the start.
bool SetOption(const char* name, const std::string& value) {
    EngineState& engine = Engine();
    const int result = engine.api->set_option_string(engine.player, name, value.c_str());
    if (result < 0)
        LogFormat("MPV", "Option %s=%s refused: %s", name, value.c_str(),
                  engine.api->error_string(result));
    return result >= 0;
}

// The output is chosen in steps, each overriding the last: the setting (default gpu), then null
// when there is no window, then the test output. Empty settings with a window give gpu, then gpu,;
// window 0 gives null, which gets no comma; a setting of gpu,x11 already has a comma and stays as
// it is.
void ConfigurePlayer(uint64_t window) {
    EngineState& engine = Engine();
    const store::Settings& settings = store::AppSettings();
    std::string video_output = settings.video_output.empty() ? "gpu" : settings.video_output;
    if (window != 0) {
        int64_t wid = static_cast<int64_t>(window);
        // The player draws into this window instead of opening its own; this has to be set before
        // initialize, which is why StartVideoEngine configures first.
        engine.api->set_option(engine.player, "wid", MPV_FORMAT_INT64, &wid);
    } else {
        video_output = "null";
    }
    if (!engine.test_video_output.empty()) video_output = engine.test_video_output;
    // A trailing comma lets the player fall back to its other outputs when the chosen one
    // cannot start (no GPU), instead of failing the whole file.
    if (video_output != "null" && video_output.find(',') == std::string::npos) video_output += ",";
    const char* hardware = settings.hardware_decoding ? "auto" : "no";
    LogFormat("MPV", "Video output %s, hardware decoding %s", video_output.c_str(), hardware);
    SetOption("vo", video_output);
    SetOption("hwdec", hardware);
    SetOption("keep-open", "yes");
    SetOption("input-default-bindings", "no");
    SetOption("input-vo-keyboard", "no");
    SetOption("osd-level", "1");
    // ytdl has the player resolve video-site links through its ytdl hook; the path setting points
    // that hook at a chosen executable.
    SetOption("ytdl", "yes");
    if (!settings.ytdlp_path.empty())
        SetOption("script-opts", "ytdl_hook-ytdl_path=" + settings.ytdlp_path);
    SetOption("cache", "yes");
    SetOption("demuxer-max-bytes", "150MiB");
    SetOption("sub-auto", "fuzzy");
    // The window's own clicks, double clicks and pointer hiding are ours, not the player's.
    SetOption("input-cursor", "no");
    SetOption("cursor-autohide", "no");
    // Volumes above 100 % when amplification is allowed.
    SetOption("volume-max", "400");
    SetOption("screenshot-directory", platform::PicturesFolder().string());
    if (!engine.test_audio_output.empty()) SetOption("ao", engine.test_audio_output);
}

}  // namespace

// Returns true at once while a player exists. Any failure leaves player null, so a later call
// starts again from scratch; the library itself is loaded only once and its outcome is remembered.
bool StartVideoEngine(uint64_t window) {
    EngineState& engine = Engine();
    if (engine.player != nullptr) return true;
    if (!LoadVideoLibrary()) return false;
    engine.api = Mpv();
    engine.player = engine.api->create();
    if (engine.player == nullptr) {
        Log("MPV", "mpv_create failed");
        return false;
    }
    ConfigurePlayer(window);
    const int result = engine.api->initialize(engine.player);
    if (result < 0) {
        LogFormat("MPV", "mpv_initialize failed: %s", engine.api->error_string(result));
        // Clearing the pointer keeps every helper a no-op and lets the next start retry.
        engine.api->destroy(engine.player);
        engine.player = nullptr;
        return false;
    }
    // Each observation uses reply id 0; StoreProperty tells them apart by name and relies on these
    // formats.
    for (const char* name : {"time-pos", "duration"})
        engine.api->observe_property(engine.player, 0, name, MPV_FORMAT_DOUBLE);
    for (const char* name : {"pause", "idle-active", "eof-reached"})
        engine.api->observe_property(engine.player, 0, name, MPV_FORMAT_FLAG);

    const playback::PlaybackPorts& ports = playback::Ports();
    // The callbacks are copied now, so ports replaced after the start are not seen by the event
    // thread until the next start.
    Posts posts{ports.post_command, ports.post_message};
    std::promise<void> done;
    engine.thread_done = done.get_future();
    // running must be true before the thread starts, or its loop would end at once.
    engine.running = true;
    engine.event_thread =
        std::thread(RunEvents, engine.api, engine.player, std::move(posts), std::move(done));
    Log("MPV", "Video engine started");
    return true;
}

bool IsVideoEngineStarted() {
    return Engine().player != nullptr;
}

// Flags the thread, waits up to 3 s for its promise, then joins it and terminates the player. If
// the thread has not finished, it is detached and the player is left alive, because it may still
// be waiting on that handle. Either way player becomes null, so the engine reads as stopped and a
// new start may create another player.
void ShutdownVideoEngine() {
    EngineState& engine = Engine();
    if (engine.player == nullptr) return;
    engine.running = false;
    bool stopped = true;
    if (engine.event_thread.joinable()) {
        stopped = engine.thread_done.wait_for(kThreadStopWait) == std::future_status::ready;
        if (stopped)
            engine.event_thread.join();
        else
            engine.event_thread.detach();
    }
    if (stopped)
        engine.api->terminate_destroy(engine.player);
    else
        Log("MPV", "The event thread did not stop; the player is left as it is");
    engine.player = nullptr;
    engine.loading = false;
    engine.pending_seek.reset();
    engine.cached.Reset();
    Log("MPV", "Video engine shut down");
}

bool RunPlayerCommand(std::initializer_list<const char*> words) {
    EngineState& engine = Engine();
    if (engine.player == nullptr) return false;
    // mpv_command takes a nullptr-terminated array: seek, 12.5, absolute become four entries, the
    // last one nullptr.
    std::vector<const char*> args(words);
    args.push_back(nullptr);
    return engine.api->command(engine.player, args.data()) >= 0;
}

bool SetPlayerString(const char* property, const std::string& value) {
    EngineState& engine = Engine();
    return engine.player != nullptr &&
           engine.api->set_property_string(engine.player, property, value.c_str()) >= 0;
}

bool SetPlayerFlag(const char* property, bool value) {
    EngineState& engine = Engine();
    // libmpv takes MPV_FORMAT_FLAG values as an int, 1 or 0.
    int flag = value ? 1 : 0;
    return engine.player != nullptr &&
           engine.api->set_property(engine.player, property, MPV_FORMAT_FLAG, &flag) >= 0;
}

bool SetPlayerDouble(const char* property, double value) {
    EngineState& engine = Engine();
    return engine.player != nullptr &&
           engine.api->set_property(engine.player, property, MPV_FORMAT_DOUBLE, &value) >= 0;
}

std::optional<std::string> PlayerString(const char* property) {
    EngineState& engine = Engine();
    if (engine.player == nullptr) return std::nullopt;
    // The text belongs to libmpv, so it is copied and then given back through the api's free; a
    // property the player cannot give comes back null.
    char* text = engine.api->get_property_string(engine.player, property);
    if (text == nullptr) return std::nullopt;
    std::string value = text;
    engine.api->free(text);
    return value;
}

// Resets the cache and marks it as awaiting the start, so readers see 0 at once and StoreProperty
// drops late events of the old file until START_FILE. If loadfile is refused, only the awaiting
// mark is undone. loading turns true only on success, and that is what lets Seek hold an absolute
// seek.
bool LoadVideo(const std::string& target) {
    EngineState& engine = Engine();
    if (engine.player == nullptr) return false;
    engine.cached.awaiting_start = true;
    engine.cached.end_reached = false;
    // Marked not idle at once, so the paused and playing queries follow the new file before its
    // own idle-active change arrives.
    engine.cached.idle = false;
    engine.cached.position = 0;
    engine.cached.duration = 0;
    engine.pending_seek.reset();
    if (!RunPlayerCommand({"loadfile", target.c_str()})) {
        engine.cached.awaiting_start = false;
        LogFormat("MPV", "loadfile failed: %s", target.c_str());
        return false;
    }
    engine.loading = true;
    return true;
}

void OnVideoFileLoaded() {
    EngineState& engine = Engine();
    engine.loading = false;
    // The pending seek is taken out before seeking, and loading is already false, so if this seek
    // fails as well it is dropped rather than held again.
    if (auto seconds = std::exchange(engine.pending_seek, std::nullopt))
        VideoSeekAbsolute(*seconds);
}

void VideoPause() {
    SetPlayerFlag("pause", true);
}

void VideoResume() {
    SetPlayerFlag("pause", false);
}

void VideoTogglePause() {
    // Toggles from the cached pause state, which follows the player through the event thread and
    // may lag just behind a pause set a moment before.
    SetPlayerFlag("pause", !Engine().cached.paused);
}

namespace {
// The seconds go as text with one decimal, so 83.47 becomes 83.5. Only an absolute seek that fails
// while loading is held, and a later one replaces it; relative seeks and failures outside loading
// are dropped.
void Seek(double seconds, const char* how) {
    char amount[64];
    std::snprintf(amount, sizeof amount, "%.1f", seconds);
    if (!RunPlayerCommand({"seek", amount, how}) && Engine().loading &&
        std::string(how) == "absolute")
        Engine().pending_seek = seconds;
}
}  // namespace

void VideoSeekRelative(double seconds) {
    Seek(seconds, "relative");
}

void VideoSeekAbsolute(double seconds) {
    Seek(seconds, "absolute");
}

// Clears the main-thread load state and the shown times at once instead of waiting for the event
// thread; end_reached and paused keep their last values.
void VideoStop() {
    EngineState& engine = Engine();
    if (engine.player == nullptr) return;
    RunPlayerCommand({"stop"});
    engine.loading = false;
    engine.pending_seek.reset();
    engine.cached.position = 0;
    engine.cached.duration = 0;
    engine.cached.idle = true;
}

double VideoPosition() {
    return Engine().cached.position;
}

double VideoDuration() {
    return Engine().cached.duration;
}

bool VideoIsPaused() {
    const EngineState& engine = Engine();
    // Idle means no file, so neither state holds then; with no player both queries are false, even
    // though the reset cache says paused.
    return engine.player != nullptr && engine.cached.paused && !engine.cached.idle;
}

bool VideoIsPlaying() {
    const EngineState& engine = Engine();
    return engine.player != nullptr && !engine.cached.paused && !engine.cached.idle;
}

bool VideoEndReached() {
    return Engine().cached.end_reached;
}

std::string VideoMediaTitle() {
    return PlayerString("media-title").value_or("");
}

void SetVideoVolume(float volume) {
    // 1.0 gives 100 and 2.5 gives 250; volume-max, set to 400 at start, corresponds to 4.0.
    SetPlayerDouble("volume", static_cast<double>(volume) * 100.0);
}

void SetVideoMute(bool muted) {
    SetPlayerFlag("mute", muted);
}

void SetVideoTrackEnabled(bool on) {
    SetPlayerString("vid", on ? "auto" : "no");
}

// Read only in ConfigurePlayer, so a change applies at the next StartVideoEngine.
void SetVideoOutputsForTesting(std::string video_output, std::string audio_output) {
    Engine().test_video_output = std::move(video_output);
    Engine().test_audio_output = std::move(audio_output);
}

}  // namespace lumen::video
