// Every built-in effect type, run directly on buffers and measured on test signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/fx_types.h"
#include "effects/fx_params.h"
#include "effects_test_util.h"

namespace lumen::effects {
namespace {

using testing::Db;
using testing::DecayTime;
using testing::kRate;
using testing::Rms;
using testing::Sine;

// The built-in types are registered first, then an effect of `type` is created for the given rate
// and channel count. A null result fails the test but is still returned.
std::unique_ptr<audio::FxUnit> Make(uint32_t type, int channels = 2, int rate = kRate) {
    RegisterEffectTypes();
    auto fx = audio::CreateFx(type, {rate, channels});
    EXPECT_NE(fx, nullptr) << type;
    return fx;
}

// Processes `x` in blocks of 1024 frames, as the update thread would.
void ProcessAll(audio::FxUnit& fx, std::vector<float>& x, int channels) {
    // The last block may be shorter. For example, 44100 frames give 43 blocks of 1024 and one of
    // 68.
    const int64_t frames = static_cast<int64_t>(x.size()) / channels;
    for (int64_t at = 0; at < frames; at += 1024)
        fx.Process(x.data() + at * channels, std::min<int64_t>(1024, frames - at), channels);
}

std::vector<float> Impulse(int64_t frames, int channels = 2) {
    std::vector<float> x(static_cast<size_t>(frames * channels), 0.0f);
    // Frame 0 is 1.0 on every channel and every other sample is zero.
    for (int c = 0; c < channels; ++c) x[c] = 1.0f;
    return x;
}

TEST(PeakEqTest, BandLiftsItsCentreByItsGainAndLeavesDistantFrequencies) {
    struct Case {
        float center, gain, bandwidth, probe, expected_db, tolerance_db;
    };
    // Bandwidth is read in octaves here: 1000 Hz down three octaves is 125 Hz, up three octaves is
    // 8000 Hz.
    const Case cases[] = {
        {1000, 12, 2.5f, 1000, 12, 0.5f},                                    // at the centre
        {1000, -12, 2.5f, 1000, -12, 0.5f}, {1000, 12, 2.5f, 125, 0, 1.0f},  // three octaves below
        {1000, 12, 2.5f, 8000, 0, 1.0f},                                     // three octaves above
        {1000, 12, 1.0f, 250, 0, 0.6f},      // a one-octave band, two octaves away
        {50, 6, 2.5f, 50, 6, 0.5f},          // the bass band at its default centre
        {12000, -9, 2.5f, 12000, -9, 0.5f},  // the treble band
    };
    for (const Case& c : cases) {
        auto fx = Make(kFxPeakEq);
        PeakEqParams p;
        p.band = 0;
        p.bandwidth = c.bandwidth;
        p.center = c.center;
        p.gain = c.gain;
        ASSERT_TRUE(fx->SetParameters(&p));
        std::vector<float> x = Sine(c.probe, 0.25f, kRate);
        // The level is taken over the second half of the one-second sine, after the filter has
        // settled.
        const double before = Rms(x, 2, 0, kRate / 2, kRate);
        ProcessAll(*fx, x, 2);
        const double change = Db(Rms(x, 2, 0, kRate / 2, kRate) / before);
        ::testing::Test::RecordProperty(
            "eq_" + std::to_string(int(c.center)) + "_" + std::to_string(int(c.gain)) + "_bw" +
                std::to_string(c.bandwidth) + "_at_" + std::to_string(int(c.probe)) + "_db",
            std::to_string(change));
        EXPECT_NEAR(change, c.expected_db, c.tolerance_db)
            << "centre " << c.center << " gain " << c.gain << " probe " << c.probe;
        // The right channel must change by the same dB within 1e-3.
        EXPECT_NEAR(Db(Rms(x, 2, 1, kRate / 2, kRate) / before), change, 1e-3);  // both channels
    }
}

TEST(PeakEqTest, BandsOfOneEffectAreSetAndReadByNumber) {
    auto fx = Make(kFxPeakEq);
    PeakEqParams p;
    p.band = 3;
    p.center = 4000;
    p.gain = 5;
    // Bandwidth 0 with q 0.7 set, and the q value reads back unchanged.
    p.bandwidth = 0;
    p.q = 0.7f;
    ASSERT_TRUE(fx->SetParameters(&p));
    PeakEqParams back{};
    // GetParameters reads the band named in the record, so `band` is set before the call.
    back.band = 3;
    fx->GetParameters(&back);
    EXPECT_EQ(back.center, 4000);
    EXPECT_EQ(back.gain, 5);
    EXPECT_FLOAT_EQ(back.q, 0.7f);
    back = {};
    back.band = 0;  // never set
    fx->GetParameters(&back);
    EXPECT_EQ(back.gain, 0);
}

TEST(EchoTest, RepeatsAtTheDelayDecayingByTheFeedback) {
    auto fx = Make(kFxEcho);
    EchoParams p{1.0f, 0.6f, 0.5f, 0.1f, 0, kFxAllChannels};
    ASSERT_TRUE(fx->SetParameters(&p));
    std::vector<float> x = Impulse(kRate / 2);
    ProcessAll(*fx, x, 2);
    // The echo delay is 0.1 s, which is 4410 frames.
    const int64_t d = kRate / 10;
    for (int c = 0; c < 2; ++c) {
        // The dry impulse stays at 1.0. The first repeat is 0.6 and each later one is half of the
        // one before: 0.3, 0.15, 0.075.
        EXPECT_FLOAT_EQ(x[0 * 2 + c], 1.0f);
        EXPECT_FLOAT_EQ(x[d * 2 + c], 0.6f);
        EXPECT_FLOAT_EQ(x[2 * d * 2 + c], 0.3f);
        EXPECT_FLOAT_EQ(x[3 * d * 2 + c], 0.15f);
        EXPECT_FLOAT_EQ(x[4 * d * 2 + c], 0.075f);
    }
    double elsewhere = 0;
    for (int64_t i = 1; i < kRate / 2; ++i)
        if (i % d != 0) elsewhere += std::fabs(x[i * 2]) + std::fabs(x[i * 2 + 1]);
    // Echo energy may appear only at multiples of the delay, and exactly zero anywhere else.
    EXPECT_EQ(elsewhere, 0.0);
}

TEST(EchoTest, StereoSwitchBouncesTheRepeatsBetweenTheSides) {
    auto fx = Make(kFxEcho);
    EchoParams p{1.0f, 0.5f, 0.4f, 0.05f, 1, kFxAllChannels};
    ASSERT_TRUE(fx->SetParameters(&p));
    // kRate floats in stereo are 22050 frames, half a second.
    std::vector<float> x(static_cast<size_t>(kRate), 0.0f);
    x[0] = 1.0f;  // left only
    ProcessAll(*fx, x, 2);
    // Here the delay is 0.05 s, which is 2205 frames. The repeats alternate left 0.5, right 0.2,
    // then left 0.08.
    const int64_t d = kRate / 20;
    EXPECT_FLOAT_EQ(x[d * 2], 0.5f);  // left, first repeat
    EXPECT_FLOAT_EQ(x[d * 2 + 1], 0.0f);
    EXPECT_FLOAT_EQ(x[2 * d * 2], 0.0f);  // then right
    EXPECT_FLOAT_EQ(x[2 * d * 2 + 1], 0.5f * 0.4f);
    EXPECT_FLOAT_EQ(x[3 * d * 2], 0.5f * 0.4f * 0.4f);  // and left again
}

TEST(CompressorTest, SteadyGainAboveThresholdFollowsTheRatio) {
    struct Case {
        float threshold, ratio, amplitude, makeup, expected_peak_db;
    };
    const Case cases[] = {
        {-20, 4, 1.0f, 0, -15.0f},  // 20 dB over, 4:1 -> 5 dB over
        {-30, 2, 0.5f, 0, -30 + 23.98f / 2},
        {-20, 20, 1.0f, 6, -20 + 1 + 6},  // make-up added after
        {-20, 4, 0.05f, 0, -26.02f},      // below the threshold: untouched
        {-10, 1, 1.0f, 0, 0.0f},          // 1:1 does nothing
    };
    for (const Case& c : cases) {
        auto fx = Make(kFxCompressor);
        CompressorParams p{c.makeup, c.threshold, c.ratio, 20, 200, kFxAllChannels};
        ASSERT_TRUE(fx->SetParameters(&p));
        std::vector<float> x = Sine(1000, c.amplitude, 2 * kRate);
        ProcessAll(*fx, x, 2);
        float peak = 0;
        // The peak is taken on the left channel over the second second, after attack and release
        // have settled.
        for (int64_t i = kRate; i < 2 * kRate; ++i) peak = std::max(peak, std::fabs(x[i * 2]));
        ::testing::Test::RecordProperty("comp_" + std::to_string(int(c.threshold)) + "_" +
                                            std::to_string(int(c.ratio)) + "_" +
                                            std::to_string(c.amplitude) + "_peak_db",
                                        std::to_string(Db(peak)));
        EXPECT_NEAR(Db(peak), c.expected_peak_db, 0.3)
            << "threshold " << c.threshold << " ratio " << c.ratio << " amplitude " << c.amplitude;
    }
}

TEST(CompressorTest, AttackIsGradual) {
    auto fx = Make(kFxCompressor);
    // The attack is 50 ms. A full-scale sine is 20 dB over −20, and 10:1 leaves 2 dB, so the
    // settled peak is −18 dB.
    CompressorParams p{0, -20, 10, 50, 200, kFxAllChannels};
    ASSERT_TRUE(fx->SetParameters(&p));
    std::vector<float> x = Sine(1000, 1.0f, kRate);
    ProcessAll(*fx, x, 2);
    // Within the first millisecond the loud sine is barely reduced; after 0.5 s fully.
    float early = 0, late = 0;
    // 44 frames is about one millisecond at 44100.
    for (int64_t i = 0; i < 44; ++i) early = std::max(early, std::fabs(x[i * 2]));
    for (int64_t i = kRate / 2; i < kRate; ++i) late = std::max(late, std::fabs(x[i * 2]));
    EXPECT_GT(Db(early), -1.0);
    EXPECT_NEAR(Db(late), -18.0, 0.3);
}

TEST(ReverbTest, FreeverbTailGrowsWithRoomSizeAsItsCombsPredict) {
    double previous = 0;
    for (float room : {0.2f, 0.5f, 0.9f}) {
        auto fx = Make(kFxFreeverb);
        FreeverbParams p{0.0f, 1.0f, room, 0.0f, 1.0f, 0, kFxAllChannels};
        ASSERT_TRUE(fx->SetParameters(&p));
        std::vector<float> x = Impulse(6 * kRate);
        ProcessAll(*fx, x, 2);
        const double t60 = DecayTime(x, 2, 0);
        ::testing::Test::RecordProperty("freeverb_room_" + std::to_string(room) + "_t60",
                                        std::to_string(t60));
        // The longest comb decays slowest and sets the tail: 1617 + 23 samples per pass.
        const double feedback = room * 0.28 + 0.7;
        // T60 is the number of passes for the feedback to fall by 10⁻³ times the 1640 samples of a
        // pass. Room 0.2 gives feedback 0.756, log10 ≈ −0.1215, so 3 × 1640 / 44100 / 0.1215 ≈
        // 0.92 s. Room 0.9 gives about 5.2 s, inside the 6 s impulse.
        const double predicted = -3.0 * (1617 + 23) / kRate / std::log10(feedback);
        EXPECT_NEAR(t60, predicted, 0.25 * predicted) << "room " << room;
        // Each larger room must also lengthen the tail by at least 30 %.
        EXPECT_GT(t60, previous * 1.3) << "room " << room;
        previous = t60;
    }
}

TEST(ReverbTest, FreeverbDampingShortensTheHighFrequencyTail) {
    auto tail = [](float damp) {
        auto fx = Make(kFxFreeverb);
        FreeverbParams p{0.0f, 1.0f, 0.7f, damp, 1.0f, 0, kFxAllChannels};
        EXPECT_TRUE(fx->SetParameters(&p));
        std::vector<float> x = Sine(6000, 0.5f, kRate / 2);
        // Half a second of 6 kHz input is followed by silence up to three seconds. The tail is
        // measured from 1 to 1.5 s, after the input has stopped.
        x.resize(static_cast<size_t>(3 * kRate * 2), 0.0f);
        ProcessAll(*fx, x, 2);
        return Rms(x, 2, 0, kRate, kRate + kRate / 2);
    };
    EXPECT_LT(Db(tail(1.0f) / tail(0.0f)), -20.0);
}

TEST(ReverbTest, NetworkReverbsDecayInTheirSetTime) {
    struct Case {
        const char* name;
        uint32_t type;
        double seconds;
    };
    const Case cases[] = {{"DX8 0.5 s", kFxDx8Reverb, 0.5},
                          {"DX8 2 s", kFxDx8Reverb, 2.0},
                          {"I3DL2 1 s", kFxI3dl2Reverb, 1.0},
                          {"I3DL2 4 s", kFxI3dl2Reverb, 4.0}};
    for (const Case& c : cases) {
        auto fx = Make(c.type);
        if (c.type == kFxDx8Reverb) {
            // The third value is the reverb time in milliseconds. A high-frequency ratio near 1
            // lets highs decay at the same rate as lows, so the measured time matches the set one.
            Dx8ReverbParams p{0, 0, static_cast<float>(c.seconds * 1000), 0.999f};
            ASSERT_TRUE(fx->SetParameters(&p));
        } else {
            I3dl2ReverbParams p;
            p.decay_time = static_cast<float>(c.seconds);
            p.decay_hf_ratio = 1.0f;
            p.room_hf = 0;
            ASSERT_TRUE(fx->SetParameters(&p));
        }
        // The impulse runs for twice the set time plus half a second, so the decay curve reaches
        // −25 dB before the buffer ends.
        std::vector<float> x = Impulse(static_cast<int64_t>((c.seconds * 2 + 0.5) * kRate));
        ProcessAll(*fx, x, 2);
        // Frame 0 holds the dry impulse; the rest is the reverb.
        const double measured = DecayTime(x, 2, 1);
        ::testing::Test::RecordProperty(c.name, std::to_string(measured));
        EXPECT_NEAR(measured, c.seconds, 0.15 * c.seconds) << c.name;
    }
}

TEST(ReverbTest, I3dl2LevelsAndDelaysShapeTheResponse) {
    auto energy_after = [](int32_t room, float reflections_delay) {
        auto fx = Make(kFxI3dl2Reverb);
        I3dl2ReverbParams p;
        p.room = room;
        p.reflections_delay = reflections_delay;
        EXPECT_TRUE(fx->SetParameters(&p));
        std::vector<float> x = Impulse(kRate);
        ProcessAll(*fx, x, 2);
        int64_t first = -1;
        // The search looks for the first non-zero left sample after the dry impulse at frame 0.
        for (int64_t i = 1; i < kRate && first < 0; ++i)
            if (x[i * 2] != 0.0f) first = i;
        return std::make_pair(first, Rms(x, 2, 0, 1, kRate));
    };
    const auto [first_a, level_a] = energy_after(-1000, 0.02f);
    const auto [first_b, level_b] = energy_after(-3000, 0.02f);
    // 0.02 s at 44100 is frame 882.
    EXPECT_EQ(first_a, static_cast<int64_t>(0.02 * kRate));  // first reflection at its delay
    // Room −1000 against −3000 millibels is a 2000 mB step, which is 20 dB.
    EXPECT_NEAR(Db(level_b / level_a), -20.0, 0.5);          // room level in millibels
}

TEST(ReverbTest, ReverbMixAndFreezeBehave) {
    // DX8 reverb mix -96 dB: practically dry.
    auto fx = Make(kFxDx8Reverb);
    Dx8ReverbParams p{0, -96, 1000, 0.5f};
    ASSERT_TRUE(fx->SetParameters(&p));
    std::vector<float> x = Impulse(kRate / 2);
    ProcessAll(*fx, x, 2);
    // The RMS is taken from frame 1, skipping the dry impulse.
    EXPECT_LT(Rms(x, 2, 0, 1, kRate / 2), 1e-5);

    // Freeverb freeze keeps the tail without decay and takes no new input.
    auto verb = Make(kFxFreeverb);
    FreeverbParams f{0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0, kFxAllChannels};
    ASSERT_TRUE(verb->SetParameters(&f));
    std::vector<float> y = Sine(440, 0.5f, kRate / 4);
    ProcessAll(*verb, y, 2);
    f.mode = kFreeverbFreeze;
    ASSERT_TRUE(verb->SetParameters(&f));
    // Four seconds of silence go into the frozen reverb. The last second must stay within 1 dB of
    // the first.
    std::vector<float> z(static_cast<size_t>(4 * kRate * 2), 0.0f);
    ProcessAll(*verb, z, 2);
    const double first = Rms(z, 2, 0, 0, kRate), last = Rms(z, 2, 0, 3 * kRate, 4 * kRate);
    EXPECT_GT(first, 1e-3);
    EXPECT_NEAR(Db(last / first), 0.0, 1.0);
}

TEST(ChannelVolumeTest, ScalesTheChosenChannels) {
    auto fx = Make(kFxChannelVolume);
    // Mask 0b10 selects channel index 1, so only the second sample of each frame is halved.
    ChannelVolumeParams p{0b10, 0.5f};  // second channel only
    ASSERT_TRUE(fx->SetParameters(&p));
    std::vector<float> x = {1, 1, -0.5f, -0.5f};
    fx->Process(x.data(), 2, 2);
    EXPECT_EQ(x, (std::vector<float>{1, 0.5f, -0.5f, -0.25f}));
}

TEST(EffectTypesTest, RefuseOutOfRangeRecordsAndKeepTheirParameters) {
    RegisterEffectTypes();
    auto verb = Make(kFxFreeverb);
    FreeverbParams good{0.5f, 1.0f, 0.3f, 0.2f, 1.0f, 0, kFxAllChannels};
    ASSERT_TRUE(verb->SetParameters(&good));
    FreeverbParams bad = good;
    bad.wet_mix = 4;
    EXPECT_FALSE(verb->SetParameters(&bad));
    FreeverbParams back;
    verb->GetParameters(&back);
    // After a rejected record the parameters read back must match the last accepted ones byte for
    // byte.
    EXPECT_EQ(std::memcmp(&back, &good, sizeof good), 0);

    auto echo = Make(kFxEcho);
    EchoParams e{1, 0.5f, 0.5f, 7.0f, 0, -1};  // longer than six seconds
    EXPECT_FALSE(echo->SetParameters(&e));
    auto eq = Make(kFxPeakEq);
    PeakEqParams q;
    // 30000 Hz is above 22050, half of 44100.
    q.center = 30000;  // above half the sample rate
    EXPECT_FALSE(eq->SetParameters(&q));
    q.center = 1000;
    // kPeakEqBands is one past the last valid band number.
    q.band = kPeakEqBands;
    EXPECT_FALSE(eq->SetParameters(&q));
    auto comp = Make(kFxCompressor);
    CompressorParams cp{0, 5, 4, 20, 200, -1};  // threshold above 0 dB
    EXPECT_FALSE(comp->SetParameters(&cp));
    auto i3 = Make(kFxI3dl2Reverb);
    I3dl2ReverbParams ip;
    ip.decay_time = 30;
    EXPECT_FALSE(i3->SetParameters(&ip));
}

TEST(EffectTypesTest, EveryTypeHandlesAnyChannelCountAndForgetsOnReset) {
    const uint32_t types[] = {kFxFreeverb, kFxDx8Reverb,  kFxI3dl2Reverb,  kFxEcho,
                              kFxPeakEq,   kFxCompressor, kFxChannelVolume};
    for (uint32_t type : types) {
        for (int channels : {1, 2, 6}) {
            // All types are run at 48000 Hz, so 4800 frames are 0.1 s.
            auto fx = Make(type, channels, 48000);
            if (type == kFxEcho) {
                // A 0.01 s delay, 480 frames, puts echoes inside the measured second half.
                EchoParams p{1, 0.5f, 0.5f, 0.01f, 1, -1};
                ASSERT_TRUE(fx->SetParameters(&p));
            } else if (type == kFxPeakEq) {
                PeakEqParams p;
                p.gain = 6;
                ASSERT_TRUE(fx->SetParameters(&p));
            } else if (type == kFxCompressor) {
                // The −30 dB threshold lies well under the −6 dB peak of the 0.5 sine, so
                // compression is active.
                CompressorParams p{0, -30, 4, 1, 100, -1};
                ASSERT_TRUE(fx->SetParameters(&p));
            } else if (type == kFxChannelVolume) {
                // Mask −1 has every bit set, selecting all channels.
                ChannelVolumeParams p{-1, 0.5f};
                ASSERT_TRUE(fx->SetParameters(&p));
            }
            std::vector<float> x = Sine(1000, 0.5f, 4800, channels);
            const std::vector<float> original = x;
            ProcessAll(*fx, x, channels);
            bool finite = true;
            for (float s : x) finite = finite && std::isfinite(s);
            EXPECT_TRUE(finite) << type << " " << channels;
            for (int c = 0; c < channels; ++c) {
                double difference = 0;
                for (int64_t i = 2400; i < 4800; ++i)
                    difference += std::pow(x[i * channels + c] - original[i * channels + c], 2);
                // The RMS change over frames 2400 to 4799 must exceed 1 % of the input RMS on each
                // channel, so every type has to act on every channel.
                EXPECT_GT(std::sqrt(difference / 2400) / Rms(original, channels, c, 2400, 4800),
                          0.01)
                    << "type " << type << " channels " << channels << " channel " << c;
            }
            // After a reset, silence gives silence: no history is left.
            fx->Reset();
            std::vector<float> silence(static_cast<size_t>(4800 * channels), 0.0f);
            ProcessAll(*fx, silence, channels);
            // After Reset, silence in must give exact zeros out, for every type and channel count.
            EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](float v) {
                return v == 0.0f;
            })) << type;
        }
    }
}

}  // namespace
}  // namespace lumen::effects
