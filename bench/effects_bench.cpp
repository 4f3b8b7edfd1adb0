// Cost of each effect and of the whole chain on a stereo 44.1 kHz signal, in 1024-frame
// buffers. The "rt_percent" counter is the share of one core that real-time playback takes.
#include <benchmark/benchmark.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/audio_library.h"
#include "audio/fx_types.h"
#include "effects/convolver.h"
#include "effects/dsp_stages.h"
#include "effects/effect_chain.h"
#include "effects/fft.h"
#include "effects/fx_params.h"
#include "effects/spatial_renderer.h"
#include "playback/effect_parameters.h"
#include "playback/media_state.h"
#include "store/settings_file.h"

namespace {

using namespace lumen;

constexpr int kRate = 44100;
constexpr int kBlock = 1024;

// One block of 1024 interleaved stereo frames: a sine per channel at different rates, peaking at
// 0.4 on the left and 0.3 on the right.
std::vector<float> Signal() {
    std::vector<float> x(kBlock * 2);
    for (int i = 0; i < kBlock; ++i) {
        x[2 * i] = 0.4f * static_cast<float>(std::sin(i * 0.0627));
        x[2 * i + 1] = 0.3f * static_cast<float>(std::sin(i * 0.113));
    }
    return x;
}

// With kIsRate | kInvert the reported value is elapsed time ÷ counter value; for 1000 iterations
// the value is 1000 × 1024 / 44100 / 100 ≈ 0.232, so 0.232 s of CPU time reports 1, i.e. 1 % of a
// core.
void Report(benchmark::State& state) {
    // CPU seconds per second of audio, in percent: time ÷ (iterations × kBlock / kRate) × 100.
    state.counters["rt_percent"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The effect type comes from range(0) and is created for 44.1 kHz stereo after registration; peak
// EQ and echo get parameters, and every other type runs with its defaults.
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

// Same block through the centre-cancel processor, refreshed on each iteration like BM_Fx.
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

// Stream callback: fills bytes / 8 stereo frames (two 4-byte floats each) and reports every byte
// as written; the static n keeps the sine phase running across calls.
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
    // The manual clock and the output must be set before the stream is created on it.
    audio::SetNoSoundManualClock(true);
    audio::InitOutput(0, kRate);
    const uint32_t stream = audio::CreateUserStream(
        kRate, 2, audio::kStreamDecode | audio::kSampleFloat, Endless, nullptr);
    playback::Media().output_stream = stream;
    store::Settings& s = store::AppSettings();
    // range(0) selects the reverb algorithm; cases 1, 2 and 3 are registered below.
    s.reverb_algorithm = static_cast<int>(state.range(0));
    // Switches on dsp_enabled entries 1 to 5; entry 0 is left as it is.
    for (int i = 1; i <= 5; ++i) s.dsp_enabled[i] = true;
    effects::SetEffectParameter(27, 100);
    effects::SetEffectParameter(0, 0.8f);
    effects::ApplyEffectChain(stream);
    std::vector<float> x(kBlock * 2);
    for (auto _ : state) {
        // Each pull asks for 1024 stereo frames, 1024 × 2 × 4 = 8192 bytes, through the effect
        // chain.
        audio::ChannelGetData(stream, x.data(), kBlock * 2 * sizeof(float));
        benchmark::DoNotOptimize(x.data());
    }
    Report(state);
    // Teardown runs in reverse order of setup: effects, then the stream, then the output.
    effects::RemoveAllEffects();
    audio::StreamFree(stream);
    audio::FreeOutput();
}
BENCHMARK(BM_WholeChain)->Arg(1)->Arg(2)->Arg(3);

}  // namespace

namespace {

// The input is copied back before each transform, so every iteration transforms the same data
// rather than the previous spectrum.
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

// The convolution reverb and 3D audio, and beside them a plain uniformly partitioned
// convolution of the same response on KISS FFT's real transform: the same work, written the
// shortest way.
namespace {

using namespace lumen;

// 2 × 44100 = 88200 frames.
constexpr int kResponseFrames = 2 * kRate;  // a 2-second response

// Deterministic noise: the top 24 bits of the generator state divided by 16777216 fall in [0, 1),
// and are shifted to [-0.5, 0.5). The envelope decays to e^-3 at the end and is scaled by 0.05.
// Different seeds give different left and right responses.
std::vector<float> Response(unsigned seed) {
    std::vector<float> h(kResponseFrames);
    unsigned state = seed;
    for (int i = 0; i < kResponseFrames; ++i) {
        state = state * 1664525u + 1013904223u;
        const float noise = static_cast<float>(state >> 8) / 16777216.0f - 0.5f;
        h[i] = noise * std::exp(-3.0f * i / kResponseFrames) * 0.05f;
    }
    return h;
}

// Unlike BM_Fx, the buffer is not refreshed, so each block convolves the previous block's output.
void BM_Convolution2s(benchmark::State& state) {
    effects::Convolver convolver;
    convolver.SetResponse(Response(1), Response(2), kRate, 2, "bench");
    convolver.Prepare(kRate);
    convolver.SetMix(50);
    std::vector<float> x = Signal();
    for (auto _ : state) {
        convolver.Process(x.data(), kBlock);
        benchmark::DoNotOptimize(x.data());
    }
    Report(state);
}
BENCHMARK(BM_Convolution2s);

// Uniformly partitioned overlap-add convolution. The response is cut into 1024-sample parts, each
// zero-padded to 2048 and transformed once. For each block, the input spectrum goes into the ring
// delay_ and is multiplied against every part, pairing part j with the input from j blocks
// earlier. The products are summed and inverse transformed.
class KissConvolver {
public:
    // A real FFT of 2048 points has 2048 / 2 + 1 = 1025 bins.
    static constexpr int kB = 1024, kN = 2048, kBins = kN / 2 + 1;
    explicit KissConvolver(const std::vector<float>& h)
        : forward_(kiss_fftr_alloc(kN, 0, nullptr, nullptr)),
          inverse_(kiss_fftr_alloc(kN, 1, nullptr, nullptr)),
          parts_((static_cast<int>(h.size()) + kB - 1) / kB),
          spectra_(static_cast<size_t>(parts_) * kBins),
          delay_(spectra_.size()),
          time_(kN),
          sum_(kBins),
          overlap_(kB) {
        for (int p = 0; p < parts_; ++p) {
            std::fill(time_.begin(), time_.end(), 0.0f);
            // The last part holds only 88200 − 86 × 1024 = 136 samples; the rest stays zero.
            for (int k = 0; k < kB && p * kB + k < static_cast<int>(h.size()); ++k)
                time_[k] = h[p * kB + k];
            kiss_fftr(forward_, time_.data(), &spectra_[static_cast<size_t>(p) * kBins]);
        }
    }
    ~KissConvolver() {
        kiss_fftr_free(forward_);
        kiss_fftr_free(inverse_);
    }
    // One block of kB mono frames, in place.
    void Block(float* x) {
        std::copy(x, x + kB, time_.begin());
        // With the second half zeroed, the 2047-sample linear convolution of a block with a part
        // fits in 2048 points without wrapping around.
        std::fill(time_.begin() + kB, time_.end(), 0.0f);
        kiss_fftr(forward_, time_.data(), &delay_[static_cast<size_t>(write_) * kBins]);
        std::fill(sum_.begin(), sum_.end(), kiss_fft_cpx{0, 0});
        for (int j = 0; j < parts_; ++j) {
            // Spectrum of the input j blocks ago; for example, write_ = 0 and j = 1 with 87 parts
            // picks slot 86.
            const kiss_fft_cpx* a =
                &delay_[static_cast<size_t>((parts_ + write_ - j) % parts_) * kBins];
            const kiss_fft_cpx* b = &spectra_[static_cast<size_t>(j) * kBins];
            for (int k = 0; k < kBins; ++k) {
                // Complex multiply-accumulate of input spectrum and part spectrum.
                sum_[k].r += a[k].r * b[k].r - a[k].i * b[k].i;
                sum_[k].i += a[k].r * b[k].i + a[k].i * b[k].r;
            }
        }
        kiss_fftri(inverse_, sum_.data(), time_.data());
        for (int k = 0; k < kB; ++k) {
            // The inverse transform is unnormalised, hence the division by kN. The first half plus
            // the saved tail is the output, and the second half becomes the tail for the next
            // block.
            x[k] = (time_[k] + overlap_[k]) / kN;
            overlap_[k] = time_[kB + k];
        }
        // Advances the ring only after the sum, so slot write_ always holds the newest block
        // during Block.
        write_ = (write_ + 1) % parts_;
    }

private:
    kiss_fftr_cfg forward_, inverse_;
    int parts_;
    std::vector<kiss_fft_cpx> spectra_, delay_;
    std::vector<float> time_;
    std::vector<kiss_fft_cpx> sum_;
    std::vector<float> overlap_;
    int write_ = 0;
};

void BM_KissPartitionedConvolution2s(benchmark::State& state) {
    // Two mono convolvers stand in for the stereo convolver; each block is fed its own previous
    // output.
    KissConvolver left(Response(1)), right(Response(2));
    std::vector<float> l(kBlock, 0.1f), r(kBlock, 0.2f);
    for (auto _ : state) {
        left.Block(l.data());
        right.Block(r.data());
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
    }
    Report(state);
}
BENCHMARK(BM_KissPartitionedConvolution2s);

// range(0): 0 binaural, 1 5.1.
void BM_Spatial(benchmark::State& state) {
    effects::SpatialRenderer renderer;
    renderer.SetMode(static_cast<int>(state.range(0)));
    // A failed Init skips the case with the renderer's own error text.
    if (!renderer.Init(kRate)) {
        state.SkipWithError(renderer.ErrorText().c_str());
        return;
    }
    std::vector<float> x = Signal();
    for (auto _ : state) {
        renderer.Process(x.data(), kBlock, 1.0f);
        benchmark::DoNotOptimize(x.data());
    }
    Report(state);
}
BENCHMARK(BM_Spatial)->Arg(0)->Arg(1);

}  // namespace
