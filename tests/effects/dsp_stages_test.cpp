// The program's own stages: stereo width, centre cancel and the volume stage.
#include "effects/dsp_stages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effects/effect_chain.h"
#include "effects_test_util.h"

namespace lumen::effects {
namespace {

using testing::Db;
using testing::kRate;
using testing::Rms;

TEST(StereoWidthTest, ZeroIsMonoHundredUnchangedTwoHundredDoublesTheSide) {
    struct Case {
        float width, left, right;
    };
    const float l = 0.6f, r = -0.2f;  // mid 0.2, side 0.4
    // Each case expects left = mid + width × side and right = mid − width × side. At width 2 that
    // gives 0.2 + 0.8 = 1.0 and 0.2 − 0.8 = −0.6, and at 0.5 it gives 0.4 and 0.0. At 0 both sides
    // collapse to the mid.
    const Case cases[] = {
        {0.0f, 0.2f, 0.2f}, {1.0f, l, r}, {2.0f, 1.0f, -0.6f}, {0.5f, 0.4f, 0.0f}};
    for (const Case& c : cases) {
        std::vector<float> x = {l, r, l, r};
        ApplyStereoWidth(x.data(), 2, c.width);
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(x[2 * i], c.left, 1e-6) << c.width;
            EXPECT_NEAR(x[2 * i + 1], c.right, 1e-6) << c.width;
        }
    }
}

TEST(VolumeStageTest, SquareLawGainAndUntouchedAtUnity) {
    struct Case {
        float volume;
        bool muted, legacy;
        float factor;
    };
    // The factor is the square of the volume, so 0.5 gives 0.25 and 2 gives 4. Mute gives zero,
    // and the legacy switch leaves the samples unchanged whatever the volume.
    const Case cases[] = {{1.0f, false, false, 1.0f},
                          {0.5f, false, false, 0.25f},
                          {2.0f, false, false, 4.0f},
                          {1.0f, true, false, 0.0f},
                          {0.5f, false, true, 1.0f}};
    for (const Case& c : cases) {
        Volume().volume.store(c.volume);
        Volume().muted.store(c.muted);
        Volume().legacy.store(c.legacy);
        std::vector<float> x = {0.1f, -0.3f, 0.7f, 1e-30f};
        const std::vector<float> original = x;
        ApplyVolumeStage(x.data(), static_cast<uint32_t>(x.size()));
        // Exact equality holds because each factor is zero, one or a power of two, so original ×
        // factor is exact in float. At unity even the 1e-30 sample must come back bit for bit.
        for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(x[i], original[i] * c.factor) << c.volume;
    }
    // Volume() is program-wide state and this test has no fixture, so it goes back to unity,
    // unmuted and not legacy.
    Volume().volume.store(1.0f);
    Volume().muted.store(false);
    Volume().legacy.store(false);
}

// A "voice" that is the same in both channels, and an instrument only on the sides.
std::vector<float> VoiceAndSides(int64_t frames, float voice, float sides) {
    std::vector<float> x(static_cast<size_t>(frames * 2));
    for (int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The voice has three partials at 220, 660 and 1870 Hz, weighted 0.6, 0.3 and 0.1, so its
        // level never exceeds `voice`.
        const float v = voice * static_cast<float>(0.6 * std::sin(2 * M_PI * 220 * t) +
                                                   0.3 * std::sin(2 * M_PI * 660 * t) +
                                                   0.1 * std::sin(2 * M_PI * 1870 * t));
        const float s = sides * static_cast<float>(std::sin(2 * M_PI * 3000 * t));
        // Left is voice plus sides and right is voice minus sides, so the mid carries only the
        // voice and the side only the 3 kHz tone.
        x[2 * i] = v + s;
        x[2 * i + 1] = v - s;
    }
    return x;
}

TEST(CenterCancelTest, FreshProcessorIsSilentForOneBlockThenRemovesTheCentre) {
    CenterCancelProcessor processor;
    // This is four seconds: 8 × 44100 / 2 = 176400 frames, which calls of 441 frames cover in
    // exactly 400 steps.
    const int64_t frames = 8 * kRate / 2;
    std::vector<float> x = VoiceAndSides(frames, 0.5f, 0.0f);
    const std::vector<float> original = x;
    for (int64_t at = 0; at < frames; at += 441)  // odd buffer sizes on purpose
        processor.Process(x.data() + at * 2, std::min<int64_t>(441, frames - at), 1.0f);
    // The left output is exact zeros for the first 4095 frames, even though the input arrives in
    // 441-frame pieces.
    for (int64_t i = 0; i < 4095; ++i) ASSERT_EQ(x[2 * i], 0.0f) << i;
    // Both levels are measured from one second in, past the silent start, so the ratio shows only
    // how much of the centre remains.
    const double attenuation = Db(Rms(x, 2, 0, kRate, frames) / Rms(original, 2, 0, kRate, frames));
    ::testing::Test::RecordProperty("centre_cancel_voice_db", std::to_string(attenuation));
    EXPECT_LT(attenuation, -40.0);
    EXPECT_LT(Db(Rms(x, 2, 1, kRate, frames) / Rms(original, 2, 1, kRate, frames)), -40.0);
}

TEST(CenterCancelTest, KeepsWhatDiffersBetweenTheChannelsOneBlockLate) {
    CenterCancelProcessor processor;
    const int64_t frames = 2 * kRate;
    std::vector<float> x = VoiceAndSides(frames, 0.0f, 0.5f);
    const std::vector<float> original = x;
    processor.Process(x.data(), frames, 1.0f);
    // Output frame n is input frame n - 4095, at the level the overlap-add gives (0.75).
    constexpr int64_t kDelay = 4095;
    double error = 0;
    // Starting at one second keeps i − 4095 inside the buffer and past the start-up block.
    for (int64_t i = kRate; i < frames; ++i)
        error = std::max(error, std::fabs(double(x[2 * i]) - 0.75 * original[2 * (i - kDelay)]));
    EXPECT_LT(error, 1e-3);
}

TEST(CenterCancelTest, NegativeAmountsNarrowTowardsTheCentreAndZeroPasses) {
    CenterCancelProcessor processor;
    std::vector<float> x = {0.6f, -0.2f};
    processor.Process(x.data(), 1, -1.0f);  // all the way: the mid on both sides
    EXPECT_FLOAT_EQ(x[0], 0.2f);
    EXPECT_FLOAT_EQ(x[1], 0.2f);
    x = {0.6f, -0.2f};
    // Half-way gives the same frame as a stereo width of 0.5, namely 0.2 ± 0.5 × 0.4. The result
    // appears in the same one-frame call, with no block delay.
    processor.Process(x.data(), 1, -0.5f);
    EXPECT_FLOAT_EQ(x[0], 0.4f);
    EXPECT_FLOAT_EQ(x[1], 0.0f);
    x = {0.6f, -0.2f};
    processor.Process(x.data(), 1, 0.0f);
    EXPECT_EQ(x, (std::vector<float>{0.6f, -0.2f}));
}

}  // namespace
}  // namespace lumen::effects
