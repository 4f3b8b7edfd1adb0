// The speech speed-up kit: its clamping, the length it makes, what the nonlinear profile
// compresses, and pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "tempo/speedy_kit.h"
#include "tempo/tempo_test_signals.h"

namespace lumen::tempo {
namespace {

using testing::EstimateFrequency;
using testing::kRate;
using testing::MakeSine;
using testing::MakeSpeechLike;
using testing::MeasureActivity;

// Lets StreamPtr call speedy::DestroyStream when it goes out of scope, so a stream is released on
// every path out of a test, including a failed ASSERT.
struct StreamDeleter {
    void operator()(speedy::Stream* stream) const { speedy::DestroyStream(stream); }
};
using StreamPtr = std::unique_ptr<speedy::Stream, StreamDeleter>;

// Writes `input` in reads of 2048 frames, draining after each, then flushes and drains.
std::vector<float> RunSpeedy(const std::vector<float>& input, int channels, float speed,
                             float pitch, bool nonlinear) {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions returning
    // void and this one returns the output.
    StreamPtr stream(speedy::CreateStream(kRate, channels));
    EXPECT_NE(stream, nullptr);
    if (nonlinear) speedy::EnableNonlinear(stream.get(), 1.0f);
    speedy::SetSpeed(stream.get(), speed);
    speedy::SetPitch(stream.get(), pitch);
    std::vector<float> out;
    // Room for 4096 interleaved frames, the most ReadFloat is asked for at once, so got * channels
    // never runs past it.
    std::vector<float> scratch(4096 * channels);
    auto drain = [&] {
        // ReadFloat returns frames, not samples; the loop stops once it returns zero or less, so
        // drain takes everything the stream has ready.
        for (int got; (got = speedy::ReadFloat(stream.get(), scratch.data(), 4096)) > 0;) {
            out.insert(out.end(), scratch.begin(), scratch.begin() + got * channels);
        }
    };
    const int64_t frames = static_cast<int64_t>(input.size()) / channels;
    for (int64_t at = 0; at < frames; at += 2048) {
        // The last write is short: 5000 frames go in as 2048, 2048 and 904.
        const int n = static_cast<int>(std::min<int64_t>(2048, frames - at));
        EXPECT_TRUE(speedy::WriteFloat(stream.get(), input.data() + at * channels, n));
        drain();
    }
    // The drain after Flush picks up output still due once input has ended, which the length
    // checks below count.
    speedy::Flush(stream.get());
    drain();
    return out;
}

// One stream is reused for all cases, so each set must also replace the previous value. The table
// expects speed, pitch and rate all kept within 0.05 to 20: 0.01 and -3 rise to 0.05, 25 falls to
// 20, and both bounds pass unchanged.
TEST(SpeedyKit, ClampsSpeedPitchAndRate) {
    struct Case {
        float asked;
        float kept;
    };
    const Case cases[] = {{0.01f, 0.05f}, {0.05f, 0.05f}, {0.25f, 0.25f}, {1.0f, 1.0f},
                          {6.0f, 6.0f},   {20.0f, 20.0f}, {25.0f, 20.0f}, {-3.0f, 0.05f}};
    StreamPtr stream(speedy::CreateStream(kRate, 2));
    ASSERT_NE(stream, nullptr);
    for (const Case& c : cases) {
        speedy::SetSpeed(stream.get(), c.asked);
        speedy::SetPitch(stream.get(), c.asked);
        speedy::SetRate(stream.get(), c.asked);
        EXPECT_FLOAT_EQ(speedy::GetSpeed(stream.get()), c.kept) << c.asked;
        EXPECT_FLOAT_EQ(speedy::GetPitch(stream.get()), c.kept) << c.asked;
        EXPECT_FLOAT_EQ(speedy::GetRate(stream.get()), c.kept) << c.asked;
    }
}

// Zero or negative sample rates and zero channels give no stream, and ReadFloat on a null stream
// reports no frames read.
TEST(SpeedyKit, RefusesImpossibleStreams) {
    EXPECT_EQ(speedy::CreateStream(0, 2), nullptr);
    EXPECT_EQ(speedy::CreateStream(kRate, 0), nullptr);
    EXPECT_EQ(speedy::CreateStream(-8000, 1), nullptr);
    speedy::DestroyStream(nullptr);  // harmless
    EXPECT_EQ(speedy::ReadFloat(nullptr, nullptr, 10), 0);
}

TEST(SpeedyKit, ShortInputComesOutWhole) {
    // Less than one read, then a flush: everything is given back at speed 1.
    const std::vector<float> input = MakeSine(440.0, 0.03, 0.0, 2);
    const std::vector<float> out = RunSpeedy(input, 2, 1.0f, 1.0f, false);
    // Allows two frames of difference, counted as four samples since the signal has two channels.
    EXPECT_NEAR(static_cast<double>(out.size()), static_cast<double>(input.size()), 2.0 * 2);
    // With the nonlinear profile at speed 2 only some output is required, not a particular length.
    const std::vector<float> nonlinear = RunSpeedy(input, 2, 2.0f, 1.0f, true);
    EXPECT_GT(nonlinear.size(), 0u);
}

struct LengthCase {
    double speed;
    bool nonlinear;
};

class SpeedyKitLength : public ::testing::TestWithParam<LengthCase> {};

// Ten seconds of speech must come out at 10 / speed seconds within 2 %: speed 1.5 expects 6.667 s
// ± 0.133 s, speed 0.5 expects 20 s ± 0.4 s.
TEST_P(SpeedyKitLength, SpeechComesOutAtTheRequestedSpeed) {
    const LengthCase c = GetParam();
    const auto speech = MakeSpeechLike(10.0, 2);
    const std::vector<float> out =
        RunSpeedy(speech.samples, 2, static_cast<float>(c.speed), 1.0f, c.nonlinear);
    const double seconds = static_cast<double>(out.size()) / 2 / kRate;
    const double expected = 10.0 / c.speed;
    std::printf("[ figures  ] speedy %s speed %.2f: %.3f s (expected %.3f s)\n",
                c.nonlinear ? "nonlinear" : "linear", c.speed, seconds, expected);
    EXPECT_NEAR(seconds, expected, expected * 0.02);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SpeedyKitLength,
                         ::testing::Values(LengthCase{2.0, false}, LengthCase{2.0, true},
                                           LengthCase{1.5, true}, LengthCase{3.0, true},
                                           LengthCase{0.5, false}, LengthCase{0.5, true}));

TEST(SpeedyKit, NonlinearShrinksPausesMoreThanSpeech) {
    const auto speech = MakeSpeechLike(10.0, 2);
    const auto in = MeasureActivity(speech.samples, 2, speech.frames);
    // The input must hold over 3 s of speech and 2 s of pauses so the ratios below rest on enough
    // frames.
    ASSERT_GT(in.loud_frames, kRate * 3);
    ASSERT_GT(in.quiet_frames, kRate * 2);

    struct Ratios {
        double loud;
        double quiet;
    };
    // Returns the share of the input's loud and quiet frames still present after running the
    // speech at speed 2.
    auto measure = [&](bool nonlinear) {
        const std::vector<float> out = RunSpeedy(speech.samples, 2, 2.0f, 1.0f, nonlinear);
        const auto activity = MeasureActivity(out, 2, static_cast<int64_t>(out.size()) / 2);
        return Ratios{static_cast<double>(activity.loud_frames) / in.loud_frames,
                      static_cast<double>(activity.quiet_frames) / in.quiet_frames};
    };
    const Ratios linear = measure(false);
    const Ratios nonlinear = measure(true);
    std::printf(
        "[ figures  ] speed 2 kept: linear speech %.3f pauses %.3f; "
        "nonlinear speech %.3f pauses %.3f\n",
        linear.loud, linear.quiet, nonlinear.loud, nonlinear.quiet);
    // Uniform: both halve.
    EXPECT_NEAR(linear.loud, 0.5, 0.05);
    EXPECT_NEAR(linear.quiet, 0.5, 0.05);
    // Nonlinear: pauses give up clearly more than speech, which is spared.
    EXPECT_LT(nonlinear.quiet, 0.75 * nonlinear.loud);
    EXPECT_GT(nonlinear.loud, linear.loud);
    EXPECT_LT(nonlinear.quiet, linear.quiet);
}

TEST(SpeedyKit, OctaveUpKeepsDuration) {
    for (bool nonlinear : {false, true}) {
        const std::vector<float> input = MakeSine(440.0, 2.0, 0.5, 2);
        const std::vector<float> out = RunSpeedy(input, 2, 1.0f, 2.0f, nonlinear);
        const int64_t frames = static_cast<int64_t>(out.size()) / 2;
        // Frequency is measured from 0.25 s to 1.75 s, away from the tone's start and end.
        const double hz = EstimateFrequency(out, 2, kRate / 4, kRate * 7 / 4);
        const auto activity = MeasureActivity(out, 2, frames);
        std::printf("[ figures  ] speedy%s pitch x2: %.2f Hz, tone ends at %.3f s of %.3f s\n",
                    nonlinear ? " nonlinear" : "", hz,
                    static_cast<double>(activity.last_loud_end) / kRate,
                    static_cast<double>(frames) / kRate);
        EXPECT_NEAR(hz, 880.0, 8.8);
        EXPECT_NEAR(static_cast<double>(frames) / kRate, 2.5, 2.5 * 0.02);
        // The tone must still end at 2 s, within 40 ms.
        EXPECT_NEAR(static_cast<double>(activity.last_loud_end) / kRate, 2.0, 2.0 * 0.02);
    }
}

}  // namespace
}  // namespace lumen::tempo
