// The engines' arithmetic: speed limits, pitch factors, output frames per block, the tonality
// argument and the preset setting.
#include <gtest/gtest.h>

#include "tempo/signalsmith_processor.h"
#include "tempo/speedy_processor.h"

namespace lumen::tempo {
namespace {

// The cases expect speed = (100 + tempo) / 100 × rate, clamped to 0.1..6: tempo 200 at rate 4 is 3
// × 4 = 12, held at 6.
TEST(EngineArithmetic, SpeedySpeedIsLimitedToPointOneToSix) {
    struct Case {
        float tempo;
        float rate;
        float speed;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f},   {-75.0f, 1.0f, 0.25f}, {100.0f, 1.0f, 2.0f},
        {200.0f, 1.0f, 3.0f}, {200.0f, 4.0f, 6.0f},  // 12 is limited
        {-95.0f, 1.0f, 0.1f},                        // 0.05 is limited
        {-75.0f, 0.2f, 0.1f}, {50.0f, 2.0f, 3.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(SpeedySpeed(c.tempo, c.rate), c.speed) << c.tempo << " × " << c.rate;
    }
}

// The factors are 2^(semitones / 12): +7 gives 1.4983 and -1 gives 0.9439, checked to within 1e-6.
TEST(EngineArithmetic, SpeedyPitchFactors) {
    struct Case {
        float semitones;
        float factor;
    };
    const Case cases[] = {
        {0.0f, 1.0f}, {12.0f, 2.0f}, {-12.0f, 0.5f}, {7.0f, 1.4983071f}, {-1.0f, 0.94387431f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(SpeedyPitchFactor(c.semitones), c.factor, 1e-6) << c.semitones;
    }
}

// The same product as Speedy's, but clamped to 0.1..10: tempo -75 at rate 0.1 is 0.25 × 0.1 =
// 0.025, raised to 0.1.
TEST(EngineArithmetic, SignalsmithSpeedIsLimitedToPointOneToTen) {
    struct Case {
        float tempo;
        float rate;
        double speed;
    };
    const Case cases[] = {
        {0.0f, 1.0f, 1.0},    {200.0f, 1.0f, 3.0},
        {-75.0f, 1.0f, 0.25}, {200.0f, 4.0f, 10.0},  // 12 is limited
        {-75.0f, 0.1f, 0.1},                         // 0.025 is limited
        {100.0f, 4.0f, 8.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(SignalsmithSpeed(c.tempo, c.rate), c.speed) << c.tempo << " × " << c.rate;
    }
}

// The cases expect out = whole part of (in / speed + 0.5), never below 1: 15 at speed 10 is 1.5 +
// 0.5 = 2, and 0 frames at speed 2 still give 1.
TEST(EngineArithmetic, SignalsmithOutputFrames) {
    struct Case {
        int in;
        double speed;
        int out;
    };
    const Case cases[] = {
        {1024, 1.0, 1024},  {1024, 3.0, 341},                     // 341.33 + 0.5, whole part
        {1024, 0.25, 4096}, {1024, 2.0, 512},  {1024, 1.5, 683},  // 682.67 + 0.5
        {1, 10.0, 1},                                             // 0 becomes 1
        {4, 10.0, 1},                                             // 0.4 + 0.5 → 0 → 1
        {5, 10.0, 1},                                             // 0.5 + 0.5 = 1
        {15, 10.0, 2},      {1024, 10.0, 102}, {1024, 0.1, 10240}, {0, 2.0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SignalsmithOutputFrames(c.in, c.speed), c.out) << c.in << " at " << c.speed;
    }
}

// The argument is the frequency divided by the sample rate; a frequency or sample rate of zero or
// below gives 0 instead.
TEST(EngineArithmetic, TonalityArgument) {
    EXPECT_FLOAT_EQ(SignalsmithTonality(8000, 44100.0f), 8000.0f / 44100.0f);
    EXPECT_FLOAT_EQ(SignalsmithTonality(20000, 48000.0f), 20000.0f / 48000.0f);
    EXPECT_EQ(SignalsmithTonality(0, 44100.0f), 0.0f);
    EXPECT_EQ(SignalsmithTonality(-5, 44100.0f), 0.0f);
    EXPECT_EQ(SignalsmithTonality(8000, 0.0f), 0.0f);
}

// Presets outside 0..1 are held to the nearer end: 5 gives 1, -2 gives 0.
TEST(EngineArithmetic, PresetSettingIsClamped) {
    EXPECT_EQ(SignalsmithPreset(0), 0);
    EXPECT_EQ(SignalsmithPreset(1), 1);
    EXPECT_EQ(SignalsmithPreset(5), 1);
    EXPECT_EQ(SignalsmithPreset(-2), 0);
}

}  // namespace
}  // namespace lumen::tempo
