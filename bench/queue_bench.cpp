// Start-up and exit with a saved queue of 1 000, 10 000 and 100 000 entries.
//
// In process: the settings-file work of a start (the three readings of the file and the queue)
// and of an exit (the queue and the settings written back in one save). As a real program:
// lumenplayer started on a portable copy whose settings hold the queue, timed until its main
// loop runs (it logs that, the queue restored), and then from SIGTERM until it has written the
// queue and ended. Pass the program with --program=PATH.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "playback/playback_state.h"
#include "playlist/playlist.h"
#include "store/ini_document.h"
#include "store/settings_file.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string g_program = LUMEN_BENCH_PROGRAM;

// A folder with one short WAV and a settings file whose queue names it `entries` times.
struct QueueFolder {
    explicit QueueFolder(int entries) {
        char pattern[] = "/tmp/lumen-queue-bench-XXXXXX";
        root = mkdtemp(pattern);
        const fs::path wav = root / "tone.wav";
        // One second of silence, 8 kHz mono 16-bit.
        const auto u32 = [](uint32_t v) {
            return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                               static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
        };
        const std::string data(16000, '\0');
        std::ofstream(wav, std::ios::binary)
            << "RIFF" << u32(36 + 16000) << "WAVEfmt " << u32(16)
            << std::string("\x01\x00\x01\x00", 4) << u32(8000) << u32(16000)
            << std::string("\x02\x00\x10\x00", 4) << "data" << u32(16000) << data;
        std::string ini = "[Playback]\nRememberState=1\nCheckForUpdates=0\n[State]\nTrackCount=" +
                          std::to_string(entries) + "\nCurrentTrack=0\n[Playlist]\n";
        for (int i = 0; i < entries; ++i)
            ini += "Track" + std::to_string(i) + "=" + wav.string() + "\n";
        settings = root / "program" / "Lumenplayer.ini";
        fs::create_directories(settings.parent_path());
        std::ofstream(settings, std::ios::binary) << ini;
    }
    ~QueueFolder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    fs::path settings;
};

void StartUpReading(benchmark::State& state) {
    QueueFolder folder(static_cast<int>(state.range(0)));
    lumen::store::Settings& settings = lumen::store::AppSettings();
    for (auto _ : state) {
        benchmark::DoNotOptimize(lumen::store::ReadAllowMultipleInstances(folder.settings));
        lumen::store::LoadSettings(folder.settings, folder.root, settings);
        lumen::store::LoadEffectSettings(folder.settings, settings);
        lumen::store::SavedState saved = lumen::store::ReadPlaybackState(
            lumen::store::IniDocument::Load(folder.settings), settings);
        lumen::playlist::ReplacePlaylist(std::move(saved.entries));
    }
    state.counters["entries"] = static_cast<double>(lumen::playlist::PlaylistSize());
}
BENCHMARK(StartUpReading)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void ExitWriting(benchmark::State& state) {
    QueueFolder folder(static_cast<int>(state.range(0)));
    lumen::store::Settings& settings = lumen::store::AppSettings();
    settings.remember_state = true;
    lumen::playlist::ReplacePlaylist(
        lumen::store::ReadPlaybackState(lumen::store::IniDocument::Load(folder.settings), settings)
            .entries);
    for (auto _ : state) {
        lumen::store::IniDocument ini = lumen::store::IniDocument::Load(folder.settings);
        lumen::store::WritePlaybackState(ini, settings);
        lumen::store::WriteSettings(settings, ini);
        if (!ini.Save(folder.settings)) state.SkipWithError("cannot save");
    }
}
BENCHMARK(ExitWriting)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

std::string ReadLog(const fs::path& log) {
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The real program: start to its main loop (the queue restored), SIGTERM to the end of the
// process (the queue written).
void ProgramStartAndExit(benchmark::State& state) {
    QueueFolder folder(static_cast<int>(state.range(0)));
    const fs::path program = folder.settings.parent_path() / "lumenplayer";
    fs::copy_file(g_program, program);
    const fs::path runtime = folder.root / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    std::vector<std::string> env = {"HOME=" + folder.root.string(),
                                    "XDG_CONFIG_HOME=" + (folder.root / "config").string(),
                                    "XDG_DATA_HOME=" + (folder.root / "data").string(),
                                    "XDG_STATE_HOME=" + (folder.root / "state").string(),
                                    "XDG_RUNTIME_DIR=" + runtime.string(),
                                    "QT_QPA_PLATFORM=offscreen",
                                    "SDL_AUDIODRIVER=dummy",
                                    "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program_arg = program.string();
    char* argv[] = {program_arg.data(), nullptr};
    const fs::path log = folder.root / "state" / "Lumenplayer" / "lumenplayer.log";
    double start_total = 0, exit_total = 0;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove(log, ec);
        const Clock::time_point launched = Clock::now();
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, envp.data()) != 0) {
            state.SkipWithError("cannot start the program");
            break;
        }
        // The program logs when its main loop is about to run, the queue restored.
        while (ReadLog(log).find("Started with") == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const Clock::time_point started = Clock::now();
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        const Clock::time_point ended = Clock::now();
        start_total += std::chrono::duration<double, std::milli>(started - launched).count();
        exit_total += std::chrono::duration<double, std::milli>(ended - started).count();
        state.SetIterationTime(std::chrono::duration<double>(ended - launched).count());
    }
    state.counters["start_ms"] =
        benchmark::Counter(start_total, benchmark::Counter::kAvgIterations);
    state.counters["exit_ms"] = benchmark::Counter(exit_total, benchmark::Counter::kAvgIterations);
}
BENCHMARK(ProgramStartAndExit)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--program=", 10) == 0) g_program = argv[i] + 10;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
