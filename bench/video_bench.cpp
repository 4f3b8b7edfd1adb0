// The video engine's latencies on a generated 720p H.264 file (30 s, a keyframe every 2 s):
//   - opening to the first frame: OpenVideoFile until the player reports a playing position;
//   - a seek to a frame: VideoSeekAbsolute until the position is at the target.
// Then the same file beside mpv itself, whole processes, run in turn: this program's --once
// (start the player, open, optionally seek, first frame, exit) against
// "mpv --vo=null --ao=null --frames=1" (with --start for the seek). Nothing is shown or heard.
//
//   lumen_video_bench [--runs=N] [--file=PATH]
// Prints medians with min and max; asserts nothing.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/command_ids.h"
#include "platform/paths.h"
#include "playback/media_state.h"
#include "playback/playback_ports.h"
#include "video/player_calls.h"
#include "video/video_engine.h"
#include "video/video_open.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Runs a program (PATH searched) and waits; its exit status, or -1 when it could not start.
int Spawn(const std::vector<std::string>& args, bool quiet) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<double> PlayerPosition() {
    auto text = lumen::video::PlayerString("time-pos");
    if (!text) return std::nullopt;
    return std::strtod(text->c_str(), nullptr);
}

// Polls (1 ms) until the player reports a position near `target` (any position without one).
bool WaitForFrame(std::optional<double> target) {
    const auto give_up = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < give_up) {
        auto position = PlayerPosition();
        if (position && (!target || std::fabs(*position - *target) < 1.0)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct Figures {
    double median = 0, min = 0, max = 0;
};

Figures Summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    if (values.empty()) return {};
    return {values[values.size() / 2], values.front(), values.back()};
}

void Print(const char* what, const Figures& f) {
    std::printf("%-44s median %8.2f ms   (min %8.2f, max %8.2f)\n", what, f.median, f.min, f.max);
}

fs::path MakeMedia() {
    const fs::path folder = lumen::platform::TempFolder() / "lumen-video-bench";
    const fs::path file = folder / "bench-720p.mkv";
    if (fs::exists(file)) return file;
    fs::create_directories(folder);
    const int status = Spawn({"ffmpeg",
                              "-nostdin",
                              "-y",
                              "-loglevel",
                              "error",
                              "-f",
                              "lavfi",
                              "-i",
                              "testsrc2=size=1280x720:rate=25:duration=30",
                              "-f",
                              "lavfi",
                              "-i",
                              "sine=frequency=440:sample_rate=48000:duration=30",
                              "-c:v",
                              "libx264",
                              "-preset",
                              "veryfast",
                              "-g",
                              "50",
                              "-c:a",
                              "aac",
                              file.string()},
                             false);
    if (status != 0) {
        std::fprintf(stderr, "ffmpeg could not make the benchmark media\n");
        std::exit(1);
    }
    return file;
}

bool StartPlayer() {
    lumen::video::SetVideoOutputsForTesting("null", "null");
    return lumen::video::StartVideoEngine(0);
}

// The whole-process side: start, open, optionally seek, wait for the frame, exit. A seek is
// asked for right after opening and runs when the player has the file, as in the program.
std::atomic<bool> g_loaded{false};

// The program hands the file-loaded message to its main thread; here the main loop polls.
void WatchFileLoaded() {
    lumen::playback::Ports().post_message = [](int message) {
        if (message == lumen::msg::kVideoFileLoaded) g_loaded = true;
    };
}

void WaitForFileLoaded() {
    while (!g_loaded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_loaded = false;
    lumen::video::OnVideoFileLoaded();
}

int RunOnce(const std::string& file, std::optional<double> start) {
    WatchFileLoaded();
    if (!StartPlayer()) return 2;
    if (!lumen::video::LoadVideo(file)) return 3;
    lumen::video::VideoResume();
    if (start) lumen::video::VideoSeekAbsolute(*start);
    WaitForFileLoaded();
    const bool ok = WaitForFrame(start);
    lumen::video::ShutdownVideoEngine();
    return ok ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_NUMERIC, "C");
    int runs = 15;
    std::string file;
    bool once = false;
    std::optional<double> start;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--runs=", 0) == 0) runs = std::max(1, std::atoi(arg.c_str() + 7));
        if (arg.rfind("--file=", 0) == 0) file = arg.substr(7);
        if (arg == "--once") once = true;
        if (arg.rfind("--start=", 0) == 0) start = std::atof(arg.c_str() + 8);
    }
    if (file.empty()) file = MakeMedia().string();
    if (once) return RunOnce(file, start);

    std::printf("file: %s, %d runs\n\n", file.c_str(), runs);
    WatchFileLoaded();
    if (!StartPlayer()) {
        std::fprintf(stderr, "the video engine could not start (libmpv missing?)\n");
        return 1;
    }
    std::vector<double> open_ms, seek_ms;
    for (int run = 0; run <= runs; ++run) {  // run 0 warms the caches and is not counted
        lumen::video::VideoStop();
        const auto begin = Clock::now();
        lumen::video::LoadVideo(file);
        lumen::video::VideoResume();
        WaitForFileLoaded();  // until then the position may still be the last file's
        if (!WaitForFrame(std::nullopt)) return 1;
        if (run > 0) open_ms.push_back(Ms(Clock::now() - begin));
        const double target = run % 2 == 0 ? 10.0 : 20.0;
        const auto seek_begin = Clock::now();
        lumen::video::VideoSeekAbsolute(target);
        if (!WaitForFrame(target)) return 1;
        if (run > 0) seek_ms.push_back(Ms(Clock::now() - seek_begin));
    }
    lumen::video::ShutdownVideoEngine();
    Print("open to first frame (player running)", Summarise(open_ms));
    Print("seek to a frame (10 s / 20 s)", Summarise(seek_ms));

    if (Spawn({"mpv", "--version"}, true) != 0) {
        std::printf("\nmpv is not installed: the side-by-side part is skipped\n");
        return 0;
    }
    const std::string self = lumen::platform::ExecutablePath().string();
    struct Pair {
        const char* what;
        std::vector<std::string> ours, theirs;
    };
    const std::vector<std::string> mpv = {"mpv",       "--no-config", "--really-quiet",
                                          "--vo=null", "--ao=null",   "--frames=1"};
    std::vector<Pair> pairs = {
        {"first frame", {self, "--once", "--file=" + file}, mpv},
        {"start at 20 s", {self, "--once", "--start=20", "--file=" + file}, mpv},
    };
    pairs[0].theirs.push_back(file);
    pairs[1].theirs.push_back("--start=20");
    pairs[1].theirs.push_back(file);
    std::printf("\nwhole processes, in turn (ours / mpv):\n");
    for (const Pair& pair : pairs) {
        std::vector<double> ours, theirs, ratio;
        for (int run = 0; run <= runs; ++run) {
            auto t0 = Clock::now();
            const int a = Spawn(pair.ours, true);
            auto t1 = Clock::now();
            const int b = Spawn(pair.theirs, true);
            auto t2 = Clock::now();
            if (a != 0 || b != 0) {
                std::fprintf(stderr, "%s: a run failed (%d, %d)\n", pair.what, a, b);
                return 1;
            }
            if (run == 0) continue;
            ours.push_back(Ms(t1 - t0));
            theirs.push_back(Ms(t2 - t1));
            ratio.push_back(Ms(t1 - t0) / Ms(t2 - t1));
        }
        std::string label = std::string(pair.what) + ", ours";
        Print(label.c_str(), Summarise(ours));
        label = std::string(pair.what) + ", mpv";
        Print(label.c_str(), Summarise(theirs));
        const Figures r = Summarise(ratio);
        std::printf("%-44s median %8.2f      (min %8.2f, max %8.2f)\n",
                    (std::string(pair.what) + ", ratio").c_str(), r.median, r.min, r.max);
    }
    return 0;
}
