// Opening a local MP3 to its first audible buffer, and a seek to audio at the new position,
// through the player's own path (OpenMedia, the SoundTouch engine, the effect chain) on the
// silent device with a manual clock. Pass the MP3 with --file=PATH (default: the test fixture).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_library.h"
#include "playback/audio_output.h"
#include "playback/media_state.h"
#include "playback/open_media.h"
#include "store/settings_file.h"
#include "tempo/tempo_processor.h"

namespace {

std::string g_file = LUMEN_BENCH_MP3;

// Renders until a block holds sound; the frames rendered before it are the start-up delay.
int64_t RenderUntilAudible() {
    std::vector<float> block(2 * 256);
    for (int64_t frames = 0; frames < 44100; frames += 256) {
        lumen::audio::RenderNoSoundDevice(block.data(), 256);
        for (float s : block)
            if (std::fabs(s) > 1e-4f) return frames;
    }
    return -1;
}

void OpenToFirstAudibleBuffer(benchmark::State& state) {
    lumen::audio::SetNoSoundManualClock(true);
    lumen::store::AppSettings().device_name.clear();
    lumen::audio::InitOutput(0, 44100);
    for (auto _ : state) {
        if (!lumen::playback::OpenMedia(g_file)) {
            state.SkipWithError("cannot open the file");
            break;
        }
        benchmark::DoNotOptimize(RenderUntilAudible());
    }
    lumen::playback::CloseAudio();
    lumen::tempo::ReleaseTempoProcessor();
    lumen::audio::FreeOutput();
}
BENCHMARK(OpenToFirstAudibleBuffer)->Unit(benchmark::kMillisecond);

void SeekToAudioAtNewPosition(benchmark::State& state) {
    lumen::audio::SetNoSoundManualClock(true);
    lumen::audio::InitOutput(0, 44100);
    if (!lumen::playback::OpenMedia(g_file)) {
        state.SkipWithError("cannot open the file");
        return;
    }
    RenderUntilAudible();
    double target = 0.5;
    for (auto _ : state) {
        lumen::tempo::CurrentTempoProcessor()->SetPosition(target);
        benchmark::DoNotOptimize(RenderUntilAudible());
        target = target > 1.5 ? 0.5 : target + 0.37;
    }
    lumen::playback::CloseAudio();
    lumen::tempo::ReleaseTempoProcessor();
    lumen::audio::FreeOutput();
}
BENCHMARK(SeekToAudioAtNewPosition)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--file=", 7) == 0) g_file = argv[i] + 7;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
