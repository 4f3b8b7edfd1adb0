// The audio engine on device 0 with a manual clock: what one second of output costs with
// several playing streams (refill + mix), and through a tempo stream with a DSP and an effect.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/audio_library.h"
#include "audio/fx_types.h"

namespace {

using namespace lumen::audio;

constexpr int kRate = 44100;

// Endless stereo source: the same sine on both channels. LengthFrames is -1, a seek only moves the
// position, and there are no tags.
class EndlessSine final : public SampleSource {
public:
    EndlessSine() {
        format_.sample_rate = kRate;
        format_.channels = 2;
    }
    const SourceFormat& Format() const override { return format_; }
    // out must hold frames × 2 floats; the full request is always returned.
    int64_t Read(float* out, int64_t frames) override {
        for (int64_t i = 0; i < frames; ++i, ++position_) {
            const float s = 0.1f * static_cast<float>(std::sin(position_ * 0.0627));
            out[i * 2] = s;
            out[i * 2 + 1] = s;
        }
        return frames;
    }
    int64_t LengthFrames() const override { return -1; }
    int64_t PositionFrames() const override { return position_; }
    bool SeekFrame(int64_t frame) override {
        position_ = frame;
        return true;
    }
    double BitrateKbps() const override { return 0; }
    bool IsVariableBitrate() const override { return false; }
    std::optional<TagBlock> Tags(TagKind) const override { return std::nullopt; }

private:
    SourceFormat format_;
    int64_t position_ = 0;
};

// Turns the manual clock on and opens device 0 on construction, and undoes both on destruction, so
// each benchmark starts from a fresh output.
struct ManualOutput {
    ManualOutput() {
        SetNoSoundManualClock(true);
        InitOutput(0, kRate);
    }
    ~ManualOutput() {
        FreeOutput();
        SetNoSoundManualClock(false);
    }
};

// One second of output per iteration, with state.range(0) streams playing (at a rate that
// makes the mixer resample).
void MixStreams(benchmark::State& state) {
    ManualOutput output;
    for (int i = 0; i < state.range(0); ++i) {
        const Handle stream = CreateStreamFromSource(std::make_unique<EndlessSine>(), kSampleFloat);
        // 44100 × 1.07 ≈ 47187 Hz, unequal to the output rate, so the mixer must resample.
        ChannelSetAttribute(stream, kAttribFreq, kRate * 1.07f);
        ChannelPlay(stream, false);
    }
    std::vector<float> out(2 * kRate);
    // Each call renders 44100 frames, one second; out holds 2 × 44100 floats for stereo.
    for (auto _ : state) RenderNoSoundDevice(out.data(), kRate);
    // Iterations per second of wall time; since each iteration is one second of audio, this is the
    // multiple of real time.
    state.counters["x realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(MixStreams)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void TempoStreamWithEffects(benchmark::State& state) {
    ManualOutput output;
    const Handle source =
        CreateStreamFromSource(std::make_unique<EndlessSine>(), kStreamDecode | kSampleFloat);
    const Handle tempo = CreateTempoStream(source, kSampleFloat | kFxFreeSource);
    ChannelSetAttribute(tempo, kAttribTempo, 50);
    ChannelSetAttribute(tempo, kAttribTempoPitch, 2);
    ChannelSetDsp(
        tempo,
        [](Handle, Handle, float* buffer, uint32_t bytes, void*) {
            // bytes / 4 floats, each scaled by 0.9.
            for (uint32_t i = 0; i < bytes / 4; ++i) buffer[i] *= 0.9f;
        },
        nullptr, 0);
    const Handle fx = ChannelSetFx(tempo, kFxVolume, -1);
    VolumeFxParams params{0.5f, 0.5f, 0, 0};
    FxSetParameters(fx, &params);
    ChannelPlay(tempo, false);
    std::vector<float> out(2 * kRate);
    // Renders the tempo stream with its DSP and volume effect attached, one second per iteration.
    for (auto _ : state) RenderNoSoundDevice(out.data(), kRate);
    state.counters["x realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(TempoStreamWithEffects)->Unit(benchmark::kMillisecond);

}  // namespace
