/*
 * Track, aspect and screenshot commands for the running player, each announced by speech and each
 * a no-op while no player exists. The aspect choice is an index into a fixed table and persists
 * between files. Track names come from the player's current-tracks properties.
 */
#include "video/video_tracks.h"

#include <filesystem>
#include <optional>

#include "base/text_table.h"
#include "platform/paths.h"
#include "speech/speech_queue.h"
#include "video/player_calls.h"
#include "video/video_engine.h"

namespace lumen::video {

namespace {

struct Aspect {
    const char* value;
    const char* name;
};
constexpr Aspect kAspects[] = {
    {"-1", "Auto"}, {"4:3", "4:3"}, {"16:9", "16:9"}, {"16:10", "16:10"}, {"2.35:1", "2.35:1"}};
constexpr int kAspectCount = static_cast<int>(std::size(kAspects));

int g_aspect_index = 0;

void Say(const std::string& text) {
    speech::speak(text, true);
}

// The current track of `kind` ("audio", "sub") by its title, else its language.
std::optional<std::string> CurrentTrackName(const std::string& kind) {
    // Tries current-tracks/<kind>/title, then /lang; an empty value counts as none. No name at all
    // is what CycleSubtitles takes to mean subtitles off.
    for (const char* field : {"/title", "/lang"}) {
        const std::string property = "current-tracks/" + kind + field;
        if (auto value = PlayerString(property.c_str()); value && !value->empty()) return value;
    }
    return std::nullopt;
}

}  // namespace

void CycleSubtitles() {
    if (!IsVideoEngineStarted()) return;
    RunPlayerCommand({"cycle", "sub"});
    if (auto name = CurrentTrackName("sub"))
        Say(text::LookUpText("Subtitle: ") + *name);
    else
        Say(text::LookUpText("Subtitles off"));
}

void LoadSubtitleFile(const std::string& path) {
    if (!IsVideoEngineStarted()) return;
    Say(text::LookUpText(RunPlayerCommand({"sub-add", path.c_str()}) ? "Subtitle loaded"
                                                                     : "Failed to load subtitle"));
}

void SubtitlesOff() {
    if (!IsVideoEngineStarted()) return;
    SetPlayerString("sid", "no");
    Say(text::LookUpText("Subtitles off"));
}

void CycleAudioTrack() {
    if (!IsVideoEngineStarted()) return;
    RunPlayerCommand({"cycle", "audio"});
    // A track with neither a title nor a language is switched silently.
    if (auto name = CurrentTrackName("audio")) Say(text::LookUpText("Audio: ") + *name);
}

void CycleAspectRatio() {
    if (!IsVideoEngineStarted()) return;
    // The index advances before it is applied, so after a reset the first call picks 4:3; from the
    // last entry, 2.35:1, it wraps back to Auto.
    g_aspect_index = (g_aspect_index + 1) % kAspectCount;
    const Aspect& aspect = kAspects[g_aspect_index];
    SetPlayerString("video-aspect-override", aspect.value);
    Say(text::LookUpText("Aspect: ") + text::LookUpText(aspect.name));
}

int AspectIndex() {
    return g_aspect_index;
}

void ResetAspectRatio() {
    // Resets only the index; the player keeps its current override.
    g_aspect_index = 0;
}

void TakeScreenshot() {
    if (!IsVideoEngineStarted()) return;
    // The player writes into the Pictures folder but does not make it.
    std::error_code error;
    // Any error goes into error and is not checked, so the screenshot is asked for anyway.
    std::filesystem::create_directories(platform::PicturesFolder(), error);
    RunPlayerCommand({"screenshot"});
    Say(text::LookUpText("Screenshot saved"));
}

}  // namespace lumen::video
