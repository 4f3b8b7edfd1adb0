// Our tempo stream at +50 % beside SoundTouch alone on the same samples (with its defaults, and
// set up as the stream sets it up): 60 s of stereo 44.1 kHz audio pulled through each.
#include <benchmark/benchmark.h>

#include <SoundTouch.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/audio_library.h"

namespace {

constexpr int kRate = 44100;
constexpr int64_t kFrames = 60LL * kRate;

const std::vector<float>& Samples() {
    static const std::vector<float> samples = [] {
        std::vector<float> s(static_cast<size_t>(kFrames) * 2);
        for (int64_t i = 0; i < kFrames; ++i) {
            const float v =
                0.3f * static_cast<float>(std::sin(i * 0.0627) + 0.5 * std::sin(i * 0.013));
            s[static_cast<size_t>(i) * 2] = v;
            s[static_cast<size_t>(i) * 2 + 1] = v;
        }
        return s;
    }();
    return samples;
}

class MemorySource final : public lumen::audio::SampleSource {
public:
    MemorySource() {
        format_.sample_rate = kRate;
        format_.channels = 2;
    }
    const lumen::audio::SourceFormat& Format() const override { return format_; }
    int64_t Read(float* out, int64_t frames) override {
        const int64_t n = std::min(frames, kFrames - position_);
        std::copy_n(Samples().data() + position_ * 2, n * 2, out);
        position_ += n;
        return n;
    }
    int64_t LengthFrames() const override { return kFrames; }
    int64_t PositionFrames() const override { return position_; }
    bool SeekFrame(int64_t frame) override {
        position_ = frame;
        return true;
    }
    double BitrateKbps() const override { return 0; }
    bool IsVariableBitrate() const override { return false; }
    std::optional<lumen::audio::TagBlock> Tags(lumen::audio::TagKind) const override {
        return std::nullopt;
    }

private:
    lumen::audio::SourceFormat format_;
    int64_t position_ = 0;
};

// 60 s through SoundTouch at +50 %, set up by `configure`.
template <typename Configure>
void RunSoundTouch(benchmark::State& state, Configure configure) {
    std::vector<float> out(4096 * 2);
    for (auto _ : state) {
        soundtouch::SoundTouch touch;
        touch.setSampleRate(kRate);
        touch.setChannels(2);
        touch.setTempoChange(50.0);
        configure(touch);
        for (int64_t at = 0; at < kFrames; at += 4096) {
            const int64_t n = std::min<int64_t>(4096, kFrames - at);
            touch.putSamples(Samples().data() + at * 2, static_cast<unsigned>(n));
            while (touch.receiveSamples(out.data(), 4096) > 0) {
            }
        }
    }
}

void SoundTouchAlone(benchmark::State& state) {
    RunSoundTouch(state, [](soundtouch::SoundTouch&) {});
}
BENCHMARK(SoundTouchAlone)->Unit(benchmark::kMillisecond);

// SoundTouch as the tempo stream sets it up: the player's sequence, seek window and overlap,
// and no anti-alias filter (its rate stays 1 there).
void SoundTouchAsTheStreamUsesIt(benchmark::State& state) {
    RunSoundTouch(state, [](soundtouch::SoundTouch& touch) {
        touch.setSetting(SETTING_USE_AA_FILTER, 0);
        touch.setSetting(SETTING_SEQUENCE_MS, 82);
        touch.setSetting(SETTING_SEEKWINDOW_MS, 28);
        touch.setSetting(SETTING_OVERLAP_MS, 8);
    });
}
BENCHMARK(SoundTouchAsTheStreamUsesIt)->Unit(benchmark::kMillisecond);

// The tempo stream is playable, so it is pulled by the mixer: render it on the manual clock.
// The argument is the pitch in semitones: with one, every frame also goes through the
// band-limited resampling (the sound and the two position channels).
void OurTempoStream(benchmark::State& state) {
    lumen::audio::SetNoSoundManualClock(true);
    lumen::audio::InitOutput(0, kRate);
    std::vector<float> out(4096 * 2);
    for (auto _ : state) {
        auto source = lumen::audio::CreateStreamFromSource(
            std::make_unique<MemorySource>(),
            lumen::audio::kStreamDecode | lumen::audio::kSampleFloat);
        auto stream = lumen::audio::CreateTempoStream(
            source, lumen::audio::kSampleFloat | lumen::audio::kFxFreeSource);
        lumen::audio::ChannelSetAttribute(stream, lumen::audio::kAttribTempo, 50.0f);
        lumen::audio::ChannelSetAttribute(stream, lumen::audio::kAttribTempoPitch,
                                          static_cast<float>(state.range(0)));
        lumen::audio::ChannelPlay(stream, false);
        // 60 s at +50 % plays in 40 s of output.
        for (int64_t rendered = 0; rendered < 40LL * kRate; rendered += 4096)
            lumen::audio::RenderNoSoundDevice(out.data(), 4096);
        lumen::audio::StreamFree(stream);
    }
    lumen::audio::FreeOutput();
}
BENCHMARK(OurTempoStream)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
