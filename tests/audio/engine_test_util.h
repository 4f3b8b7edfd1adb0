// Shared helpers of the engine tests: a synthetic source whose every sample is known, and a
// fixture that runs the library on device 0 with a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/audio_library.h"
#include "audio/sample_source.h"

namespace lumen::audio::testing {

inline constexpr int kRate = 44100;

// Sample value of (frame, channel).
using Signal = std::function<float(int64_t, int)>;

inline Signal Constant(float value) {
    return [value](int64_t, int) { return value; };
}
// Distinct per frame and channel, so that any lost, doubled or reordered sample shows.
inline Signal Ramp(int64_t length) {
    return [length](int64_t frame, int channel) {
        return static_cast<float>(frame) / static_cast<float>(length) * (channel == 0 ? 1 : -1);
    };
}
inline Signal Sine(double hz, float amplitude = 0.5f) {
    return [hz, amplitude](int64_t frame, int) {
        return amplitude * static_cast<float>(std::sin(2 * M_PI * hz * frame / kRate));
    };
}

class SyntheticSource final : public SampleSource {
public:
    SyntheticSource(int64_t frames, int channels, Signal signal, int rate = kRate)
        : frames_(frames), signal_(std::move(signal)) {
        format_.sample_rate = rate;
        format_.channels = channels;
        format_.original_bits = 16;
    }

    const SourceFormat& Format() const override { return format_; }
    int64_t Read(float* out, int64_t frames) override {
        const int64_t n = std::clamp<int64_t>(frames_ - position_, 0, frames);
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < format_.channels; ++c)
                out[i * format_.channels + c] = signal_(position_ + i, c);
        position_ += n;
        return n;
    }
    int64_t LengthFrames() const override { return frames_; }
    int64_t PositionFrames() const override { return position_; }
    bool SeekFrame(int64_t frame) override {
        if (frame < 0 || frame > frames_) return false;
        position_ = frame;
        return true;
    }
    double BitrateKbps() const override { return 1411.2; }
    bool IsVariableBitrate() const override { return false; }
    std::optional<TagBlock> Tags(TagKind kind) const override {
        if (kind != TagKind::kOgg) return std::nullopt;
        TagBlock block;
        block.entries = {"TITLE=Synthetic", "ARTIST=Test"};
        return block;
    }

private:
    SourceFormat format_;
    int64_t frames_;
    Signal signal_;
    int64_t position_ = 0;
};

inline Handle MakeStream(int64_t frames, int channels, Signal signal, uint32_t flags = kSampleFloat,
                         int rate = kRate) {
    return CreateStreamFromSource(
        std::make_unique<SyntheticSource>(frames, channels, std::move(signal), rate), flags);
}

// The library on device 0, driven by the test's own clock.
class ManualOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetNoSoundManualClock(true);
        SetConfig(kConfigBuffer, 500);
        SetConfig(kConfigUpdatePeriod, 100);
        SetConfig(kConfigCurveVolume, 0);
        ASSERT_TRUE(InitOutput(0, kRate)) << LastError();
    }
    void TearDown() override {
        FreeOutput();
        SetNoSoundManualClock(false);
    }

    // `frames` stereo frames of the mix.
    static std::vector<float> Render(int64_t frames) {
        std::vector<float> out(static_cast<size_t>(frames * 2));
        EXPECT_EQ(RenderNoSoundDevice(out.data(), frames), frames);
        return out;
    }
    // Frames rendered until the channel stops (at most `limit`).
    static int64_t RenderUntilStopped(Handle channel, int64_t limit, int64_t step = 441) {
        int64_t total = 0;
        while (ChannelIsActive(channel) != kActiveStopped && total < limit) {
            RenderNoSoundDevice(nullptr, step);
            total += step;
        }
        return total;
    }
    // Index of the last frame whose left sample is not silent, -1 when none is.
    static int64_t LastSounding(const std::vector<float>& stereo) {
        for (int64_t i = static_cast<int64_t>(stereo.size() / 2) - 1; i >= 0; --i)
            if (stereo[i * 2] != 0.0f) return i;
        return -1;
    }
    static double Seconds(Handle channel, int64_t bytes) {
        return ChannelBytes2Seconds(channel, bytes);
    }
};

}  // namespace lumen::audio::testing
