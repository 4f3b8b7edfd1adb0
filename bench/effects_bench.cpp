// Cost of each effect and of the whole chain on a stereo 44.1 kHz signal, in 1024-frame
// buffers. The "rt_percent" counter is the share of one core that real-time playback takes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/audio_library.h"
#include "audio/fx_types.h"
#include "effects/dsp_stages.h"
#include "effects/effect_chain.h"
#include "effects/fft.h"
#include "effects/fx_params.h"
#include "playback/effect_parameters.h"
#include "playback/media_state.h"
#include "store/settings_file.h"

namespace {

using namespace lumen;

constexpr int kRate = 44100;
constexpr int kBlock = 1024;

std::vector<float> Signal() {
    std::vector<float> x(kBlock * 2);
    for (int i = 0; i < kBlock; ++i) {
        x[2 * i] = 0.4f * static_cast<float>(std::sin(i * 0.0627));
        x[2 * i + 1] = 0.3f * static_cast<float>(std::sin(i * 0.113));
    }
    return x;
}

void Report(benchmark::State& state) {
    // CPU seconds per second of audio, in percent: time ÷ (iterations × kBlock / kRate) × 100.
    state.counters["rt_percent"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Fx(benchmark::State& state) {
    effects::RegisterEffectTypes();
    const auto type = static_cast<uint32_t>(state.range(0));
    auto fx = audio::CreateFx(type, {kRate, 2});
    if (type == effects::kFxPeakEq) {
        effects::PeakEqParams p;
        p.gain = 6;
        p.bandwidth = 2.5f;
        fx->SetParameters(&p);
    } else if (type == effects::kFxEcho) {
        effects::EchoParams p{0.7f, 0.3f, 0.4f, 0.3f, 1, -1};
        fx->SetParameters(&p);
    }
    const std::vector<float> input = Signal();
    std::vector<float> x;
    for (auto _ : state) {
        x = input;  // fresh input each time: processing its own output would drift to denormals
        fx->Process(x.data(), kBlock, 2);
        benchmark::DoNotOptimize(x.data());
    }
    Report(state);
}
BENCHMARK(BM_Fx)
    ->Arg(effects::kFxFreeverb)
    ->Arg(effects::kFxDx8Reverb)
    ->Arg(effects::kFxI3dl2Reverb)
    ->Arg(effects::kFxEcho)
    ->Arg(effects::kFxPeakEq)
    ->Arg(effects::kFxCompressor)
    ->Arg(effects::kFxChannelVolume);

void BM_CenterCancel(benchmark::State& state) {
    effects::CenterCancelProcessor processor;
    const std::vector<float> input = Signal();
    std::vector<float> x;
    for (auto _ : state) {
        x = input;
        processor.Process(x.data(), kBlock, 1.0f);
        benchmark::DoNotOptimize(x.data());
    }
    Report(state);
}
BENCHMARK(BM_CenterCancel);

uint32_t Endless(uint32_t, float* buffer, uint32_t bytes, void*) {
    static int64_t n = 0;
    for (uint32_t i = 0; i < bytes / 8; ++i, ++n) {
        buffer[2 * i] = 0.4f * static_cast<float>(std::sin(n * 0.0627));
        buffer[2 * i + 1] = 0.3f * static_cast<float>(std::sin(n * 0.113));
    }
    return bytes;
}

// Every effect of the chain on (Freeverb as the reverb), through the library's decode path.
void BM_WholeChain(benchmark::State& state) {
    audio::SetNoSoundManualClock(true);
    audio::InitOutput(0, kRate);
    const uint32_t stream = audio::CreateUserStream(
        kRate, 2, audio::kStreamDecode | audio::kSampleFloat, Endless, nullptr);
    playback::Media().output_stream = stream;
    store::Settings& s = store::AppSettings();
    s.reverb_algorithm = static_cast<int>(state.range(0));
    for (int i = 1; i <= 5; ++i) s.dsp_enabled[i] = true;
    effects::SetEffectParameter(27, 100);
    effects::SetEffectParameter(0, 0.8f);
    effects::ApplyEffectChain(stream);
    std::vector<float> x(kBlock * 2);
    for (auto _ : state) {
        audio::ChannelGetData(stream, x.data(), kBlock * 2 * sizeof(float));
        benchmark::DoNotOptimize(x.data());
    }
    Report(state);
    effects::RemoveAllEffects();
    audio::StreamFree(stream);
    audio::FreeOutput();
}
BENCHMARK(BM_WholeChain)->Arg(1)->Arg(2)->Arg(3);

}  // namespace

namespace {

void BM_Fft4096(benchmark::State& state) {
    const auto twiddles = lumen::effects::FftTwiddles(4096);
    std::vector<std::complex<float>> data(4096);
    for (size_t i = 0; i < data.size(); ++i) data[i] = {std::sin(i * 0.01f), 0.0f};
    const auto input = data;
    for (auto _ : state) {
        data = input;
        lumen::effects::Fft(data.data(), data.size(), false, twiddles);
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(BM_Fft4096);

}  // namespace
