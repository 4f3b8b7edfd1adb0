// CPU time to stretch 60 s of stereo 44.1 kHz audio to +50 % tempo: the Speedy kit (linear and
// nonlinear) and both stretch-kit presets beside the libraries alone (sonic, Rubber Band R3
// and R2, SoundTouch), all in the same run. Figures only; nothing is asserted.
#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>
#include <sonic.h>
#include <soundtouch/SoundTouch.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "tempo/signalsmith_processor.h"
#include "tempo/speedy_kit.h"
#include "tempo/stretch_kit.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kSeconds = 60;
// Tempo factor: 60 s of input should come out as about 40 s.
constexpr double kSpeed = 1.5;  // +50 %

// Speech-like: voiced stretches of a gliding harmonic voice and pauses of low noise.
const std::vector<float>& Input() {
    // Built once on first use and then shared by every benchmark.
    static const std::vector<float> samples = [] {
        const int64_t frames = static_cast<int64_t>(kSeconds) * kRate;
        std::vector<float> out(static_cast<size_t>(frames) * kChannels);
        // Fixed seed, so every run stretches the same input.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::normal_distribution<double> noise(0.0, 0.0005);
        double phase = 0.0;
        for (int64_t at = 0; at < frames;) {
            // A voiced stretch lasts 0.3 to 0.8 s, clamped to the end, with a fundamental of 100
            // to 140 Hz.
            const int64_t voiced =
                std::min<int64_t>(frames, at + (0.3 + 0.5 * unit(random)) * kRate);
            const double f0 = 100.0 + 40.0 * unit(random);
            for (int64_t i = at; i < voiced; ++i) {
                phase += 2.0 * std::numbers::pi * f0 / kRate;
                double v = 0.0;
                // Harmonics with 1/h amplitude below 4 kHz; for example, f0 = 100 Hz keeps h = 1
                // to 39.
                for (int h = 1; h * f0 < 4000.0; ++h) v += std::sin(h * phase) / h;
                out[i * 2] = out[i * 2 + 1] = static_cast<float>(0.2 * v);
            }
            // A pause of 0.15 to 0.6 s of Gaussian noise with a standard deviation of 0.0005.
            const int64_t pause =
                std::min<int64_t>(frames, voiced + (0.15 + 0.45 * unit(random)) * kRate);
            for (int64_t i = voiced; i < pause; ++i) {
                out[i * 2] = out[i * 2 + 1] = static_cast<float>(noise(random));
            }
            at = pause;
        }
        return out;
    }();
    return samples;
}

// 60 × 44100 = 2,646,000 frames.
int64_t Frames() {
    return static_cast<int64_t>(Input().size()) / kChannels;
}

void Report(benchmark::State& state, int64_t out_frames) {
    // Seconds of output produced; for a speed of 1.5, about 40.
    state.counters["out_s"] = static_cast<double>(out_frames) / kRate;
}

// Writes 2048-frame chunks and drains up to 4096 frames after each write, then flushes and drains
// the tail. The stream is created inside the loop, so its setup is timed.
void BM_SonicAlone(benchmark::State& state) {
    std::vector<float> scratch(4096 * kChannels);
    for (auto _ : state) {
        sonicStream stream = sonicCreateStream(kRate, kChannels);
        sonicSetSpeed(stream, static_cast<float>(kSpeed));
        int64_t out = 0;
        for (int64_t at = 0; at < Frames(); at += 2048) {
            const int n = static_cast<int>(std::min<int64_t>(2048, Frames() - at));
            // sonic takes a non-const pointer, hence the cast over the shared input.
            sonicWriteFloatToStream(stream, const_cast<float*>(Input().data()) + at * kChannels, n);
            for (int got; (got = sonicReadFloatFromStream(stream, scratch.data(), 4096)) > 0;)
                out += got;
        }
        sonicFlushStream(stream);
        for (int got; (got = sonicReadFloatFromStream(stream, scratch.data(), 4096)) > 0;)
            out += got;
        sonicDestroyStream(stream);
        Report(state, out);
    }
}

// Same feed and drain pattern as BM_SonicAlone through the Speedy kit; range(0) turns the
// nonlinear mode on with 1.0f.
void BM_Speedy(benchmark::State& state) {
    const bool nonlinear = state.range(0) != 0;
    std::vector<float> scratch(4096 * kChannels);
    for (auto _ : state) {
        auto* stream = lumen::tempo::speedy::CreateStream(kRate, kChannels);
        if (nonlinear) lumen::tempo::speedy::EnableNonlinear(stream, 1.0f);
        lumen::tempo::speedy::SetSpeed(stream, static_cast<float>(kSpeed));
        lumen::tempo::speedy::SetPitch(stream, 1.0f);
        int64_t out = 0;
        for (int64_t at = 0; at < Frames(); at += 2048) {
            const int n = static_cast<int>(std::min<int64_t>(2048, Frames() - at));
            lumen::tempo::speedy::WriteFloat(stream, Input().data() + at * kChannels, n);
            for (int got;
                 (got = lumen::tempo::speedy::ReadFloat(stream, scratch.data(), 4096)) > 0;)
                out += got;
        }
        lumen::tempo::speedy::Flush(stream);
        for (int got; (got = lumen::tempo::speedy::ReadFloat(stream, scratch.data(), 4096)) > 0;)
            out += got;
        lumen::tempo::speedy::DestroyStream(stream);
        Report(state, out);
    }
}

// Blocks of 1024 frames de-interleaved, as the engines read them.
struct Planar {
    // De-interleaved 1024-frame blocks; Load copies n frames starting at frame at, so n must not
    // exceed 1024.
    std::vector<float> left = std::vector<float>(1024), right = std::vector<float>(1024);
    // Declared after left and right, so it takes their data pointers once they exist; the vectors
    // are never resized, so the pointers stay valid.
    const float* in[2] = {left.data(), right.data()};
    void Load(int64_t at, int n) {
        for (int i = 0; i < n; ++i) {
            left[i] = Input()[(at + i) * 2];
            right[i] = Input()[(at + i) * 2 + 1];
        }
    }
};

void BM_RubberBandAlone(benchmark::State& state) {
    using RubberBand::RubberBandStretcher;
    const bool finer = state.range(0) != 0;
    Planar planar;
    std::vector<float> out_left(16384), out_right(16384);
    float* outs[2] = {out_left.data(), out_right.data()};
    for (auto _ : state) {
        // Real-time, single-threaded, channels processed together; finer selects the R3 engine
        // with high pitch consistency, otherwise the faster R2 engine.
        RubberBandStretcher::Options options =
            RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionThreadingNever |
            RubberBandStretcher::OptionChannelsTogether |
            (finer ? RubberBandStretcher::OptionEngineFiner |
                         RubberBandStretcher::OptionPitchHighConsistency
                   : RubberBandStretcher::OptionEngineFaster);
        // Rubber Band takes a duration ratio, so the speed of 1.5 becomes 1 / 1.5 ≈ 0.667.
        RubberBandStretcher stretcher(kRate, kChannels, options, 1.0 / kSpeed);
        stretcher.setMaxProcessSize(1024);
        int64_t out = 0;
        for (int64_t at = 0; at < Frames(); at += 1024) {
            const int n = static_cast<int>(std::min<int64_t>(1024, Frames() - at));
            planar.Load(at, n);
            stretcher.process(planar.in, n, false);
            // Retrieves whatever is ready after each block, up to 16384 frames per call.
            for (int available; (available = stretcher.available()) > 0;) {
                out += static_cast<int64_t>(stretcher.retrieve(outs, std::min(available, 16384)));
            }
        }
        Report(state, out);
    }
}

// Both presets of the stretch kit; each block's output length comes from SignalsmithOutputFrames
// for the speed, and out adds up those requested lengths.
void BM_StretchKit(benchmark::State& state) {
    const bool finer = state.range(0) != 0;
    Planar planar;
    std::vector<float> out_left(16384), out_right(16384);
    float* outs[2] = {out_left.data(), out_right.data()};
    for (auto _ : state) {
        lumen::tempo::StretchKit kit;
        if (finer)
            kit.PresetDefault(kChannels, kRate);
        else
            kit.PresetCheaper(kChannels, kRate);
        // Reset follows the preset, so processing starts from a cleared state.
        kit.Reset();
        int64_t out = 0;
        for (int64_t at = 0; at < Frames(); at += 1024) {
            const int n = static_cast<int>(std::min<int64_t>(1024, Frames() - at));
            planar.Load(at, n);
            const int m = lumen::tempo::SignalsmithOutputFrames(n, kSpeed);
            kit.Process(planar.in, n, outs, m);
            out += m;
        }
        Report(state, out);
    }
}

void BM_SoundTouchAlone(benchmark::State& state) {
    std::vector<float> scratch(4096 * kChannels);
    for (auto _ : state) {
        soundtouch::SoundTouch touch;
        touch.setSampleRate(kRate);
        touch.setChannels(kChannels);
        // The change is in percent: 50 means 1.5 times the tempo, matching kSpeed.
        touch.setTempoChange(50.0);
        int64_t out = 0;
        for (int64_t at = 0; at < Frames(); at += 2048) {
            const int n = static_cast<int>(std::min<int64_t>(2048, Frames() - at));
            touch.putSamples(Input().data() + at * kChannels, static_cast<unsigned>(n));
            for (unsigned got; (got = touch.receiveSamples(scratch.data(), 4096)) > 0;) out += got;
        }
        // The flush pushes out the samples still held, so the drain after it counts the tail.
        touch.flush();
        for (unsigned got; (got = touch.receiveSamples(scratch.data(), 4096)) > 0;) out += got;
        Report(state, out);
    }
}

}  // namespace

// Iteration counts are fixed: three for sonic, Speedy and SoundTouch, one for Rubber Band and the
// stretch kit, keeping each 60-second run short.
BENCHMARK(BM_SonicAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Speedy)
    ->ArgName("nonlinear")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_RubberBandAlone)
    ->ArgName("finer")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_StretchKit)
    ->ArgName("default_preset")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SoundTouchAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
