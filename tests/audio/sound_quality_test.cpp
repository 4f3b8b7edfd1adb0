// What a listener hears, measured on the rendered mix: the playback rate keeps tones in tune
// without folding anything back; seeks, flushes, effects switched while playing and pitch
// steps join up without clicks; effects ring out after the end when asked to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "audio/audio_library.h"
#include "audio/fx_types.h"
#include "engine_test_util.h"
#include "sound_measure.h"

namespace lumen::audio::testing {
namespace {

using SoundQualityTest = ManualOutputTest;

// A click-free tone: 441 Hz has a period of exactly 100 frames, so a jump of 50 frames (plus
// whole periods) lands on the opposite phase, the worst place to join.
constexpr double kToneHz = 441;
constexpr int64_t kOppositePhase = 11050;
// Where a cut would click at -25 to -49 dBFS; a smooth join stays far below.
constexpr double kClickLimitDbfs = -60;

std::vector<double> Left(const std::vector<float>& stereo) {
    return Channel(stereo, 2, 0, 0, static_cast<int64_t>(stereo.size() / 2));
}

void Append(std::vector<float>& to, const std::vector<float>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

TEST_F(SoundQualityTest, RateChangesKeepTonesInTuneAndFoldNothingBack) {
    // A 1 kHz tone and a 15 kHz partial. At 0.7 the partial goes to 10.5 kHz and its image
    // (at 20.4 kHz) must not appear; at 1.5 and 2.0 it goes past Nyquist and must vanish
    // rather than fold back to 21.6 or 14.1 kHz.
    const Signal signal = [](int64_t frame, int) {
        const double t = static_cast<double>(frame) / kRate;
        return static_cast<float>(0.4 * std::sin(2 * M_PI * 1000 * t) +
                                  0.4 * std::sin(2 * M_PI * 15000 * t));
    };
    for (double rate : {0.7, 1.5, 2.0}) {
        SCOPED_TRACE(rate);
        const Handle stream = MakeStream(4 * kRate, 2, signal);
        ASSERT_TRUE(ChannelSetAttribute(stream, kAttribFreq, static_cast<float>(kRate * rate)));
        ASSERT_TRUE(ChannelPlay(stream, false));
        const std::vector<float> out = Render(kRate);
        const std::vector<double> x = Channel(out, 2, 0, kRate / 4, 16384);

        const double tone = 1000 * rate;
        const double heard = PeakFrequency(x, tone, 20, kRate);
        const double tone_db = LevelDb(x, tone, kRate);
        std::vector<double> wanted = {tone};
        if (15000 * rate < kRate / 2.0) wanted.push_back(15000 * rate);
        const double alias =
            15000 * rate < kRate / 2.0 ? (kRate - 15000) * rate : kRate - 15000 * rate;
        const double alias_db = LevelDb(x, alias, kRate) - tone_db;
        const double worst_db = WorstSpuriousDb(x, wanted, kRate) - tone_db;
        std::printf(
            "[ figures  ] rate %.1f: tone %.2f Hz, fold-back at %.0f Hz %.1f dB, worst "
            "spurious %.1f dB\n",
            rate, heard, alias, alias_db, worst_db);
        EXPECT_NEAR(heard, tone, tone * 0.005);
        EXPECT_LT(alias_db, -60);
        EXPECT_LT(worst_db, -60);
        if (wanted.size() > 1) {
            EXPECT_NEAR(LevelDb(x, wanted[1], kRate) - tone_db, 0, 0.5);
        }
        StreamFree(stream);
    }
}

// A user stream playing a tone from a counter of its own, which the test can move (as the
// tempo engines move their source before they flush the channel).
struct ToneState {
    int64_t frame = 0;
};

uint32_t ToneProc(Handle, float* buffer, uint32_t bytes, void* user) {
    auto* state = static_cast<ToneState*>(user);
    const uint32_t frames = bytes / 8;
    for (uint32_t i = 0; i < frames; ++i, ++state->frame) {
        const auto v =
            static_cast<float>(0.5 * std::sin(2 * M_PI * kToneHz * state->frame / kRate));
        buffer[2 * i] = buffer[2 * i + 1] = v;
    }
    return bytes;
}

TEST_F(SoundQualityTest, SeeksAndFlushesWhilePlayingJoinWithoutClicks) {
    // The same jump cut straight in, to show what the measure makes of a click.
    std::vector<double> cut(static_cast<size_t>(kRate));
    for (int64_t i = 0; i < kRate; ++i) {
        const int64_t frame = i < kRate / 2 ? i : i + kOppositePhase;
        cut[static_cast<size_t>(i)] = 0.5 * std::sin(2 * M_PI * kToneHz * frame / kRate);
    }
    const double cut_dbfs = ClickLevelDbfs(cut, kRate, kRate / 4, kRate);
    std::printf("[ figures  ] a hard cut: %.1f dBFS\n", cut_dbfs);
    ASSERT_GT(cut_dbfs, -40);

    struct Case {
        const char* name;
        bool tempo;  // through a SoundTouch tempo stream (seeks), else a user stream (flushes)
    };
    for (const Case& c : {Case{"seek", false}, Case{"seek of a tempo stream", true},
                          Case{"flush of a user stream", false}}) {
        SCOPED_TRACE(c.name);
        ToneState state;
        const bool flush = std::string(c.name).find("flush") == 0;
        Handle stream = 0;
        if (flush) {
            stream = CreateUserStream(kRate, 2, kSampleFloat, ToneProc, &state);
        } else if (c.tempo) {
            const Handle source = MakeStream(10 * kRate, 2, Sine(kToneHz), kStreamDecode);
            stream = CreateTempoStream(source, kSampleFloat | kFxFreeSource);
        } else {
            stream = MakeStream(10 * kRate, 2, Sine(kToneHz));
        }
        ASSERT_NE(stream, 0u);
        ASSERT_TRUE(ChannelPlay(stream, false));
        std::vector<float> out = Render(kRate / 2);
        if (flush) {
            state.frame += kOppositePhase;  // ahead of what is heard: the buffer's own jump
            ASSERT_TRUE(ChannelFlush(stream));
        } else {
            const int64_t heard = ChannelGetPosition(stream);
            ASSERT_TRUE(ChannelSetPosition(stream, heard + kOppositePhase * 8));
        }
        Append(out, Render(kRate / 2));
        const double click = ClickLevelDbfs(Left(out), kRate, kRate / 4, kRate);
        std::printf("[ figures  ] %s: %.1f dBFS\n", c.name, click);
        EXPECT_LT(click, kClickLimitDbfs);
        StreamFree(stream);
    }
}

// Effects for the on/off cases: a unit that scales by 0.2, and a DSP function that inverts.
constexpr uint32_t kFxQuieter = 0x7002;

struct Quieter final : FxUnit {
    bool SetParameters(const void*) override { return true; }
    void GetParameters(void*) const override {}
    void Process(float* s, int64_t frames, int channels) override {
        for (int64_t i = 0; i < frames * channels; ++i) s[i] *= 0.2f;
    }
};

void Invert(Handle, Handle, float* buffer, uint32_t bytes, void*) {
    for (uint32_t i = 0; i < bytes / 4; ++i) buffer[i] = -buffer[i];
}

TEST_F(SoundQualityTest, EffectsSwitchedWhilePlayingFadeInsteadOfClicking) {
    RegisterFxType(kFxQuieter, [](const FxContext&) -> std::unique_ptr<FxUnit> {
        return std::make_unique<Quieter>();
    });
    struct Case {
        const char* name;
        std::function<Handle(Handle)> before;      // set up ahead of playing
        std::function<void(Handle, Handle)> when;  // the switch, while playing
    };
    const std::vector<Case> cases = {
        {"effect on", [](Handle) { return Handle{0}; },
         [](Handle s, Handle) { ChannelSetFx(s, kFxQuieter, 0); }},
        {"effect off", [](Handle s) { return ChannelSetFx(s, kFxQuieter, 0); },
         [](Handle s, Handle fx) { ChannelRemoveFx(s, fx); }},
        {"DSP on", [](Handle) { return Handle{0}; },
         [](Handle s, Handle) { ChannelSetDsp(s, Invert, nullptr, 0); }},
        {"DSP off", [](Handle s) { return ChannelSetDsp(s, Invert, nullptr, 0); },
         [](Handle s, Handle dsp) { ChannelRemoveDsp(s, dsp); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Handle stream = MakeStream(10 * kRate, 2, Sine(kToneHz));
        const Handle effect = c.before(stream);
        ASSERT_TRUE(ChannelPlay(stream, false));
        std::vector<float> out = Render(kRate / 2);
        c.when(stream, effect);
        Append(out, Render(kRate));  // heard once the buffered sound has played
        const std::vector<double> x = Left(out);
        const double click = ClickLevelDbfs(x, kRate, kRate / 4, static_cast<int64_t>(x.size()));
        std::printf("[ figures  ] %s: %.1f dBFS\n", c.name, click);
        EXPECT_LT(click, kClickLimitDbfs);
        // And the switch did happen: the end sounds as the effect says.
        const double end_level = LevelDb(Channel(out, 2, 0, kRate, kRate / 4), kToneHz, kRate);
        const double start_level =
            LevelDb(Channel(out, 2, 0, kRate / 8, kRate / 4), kToneHz, kRate);
        const bool quieter_at_end = std::string(c.name) == "effect on";
        const bool quieter_at_start = std::string(c.name) == "effect off";
        EXPECT_NEAR(end_level - start_level, quieter_at_end ? -14 : quieter_at_start ? 14 : 0, 0.5);
        StreamFree(stream);
    }
}

TEST_F(SoundQualityTest, PitchTempoAndRateStepsOfATempoStreamDoNotClick) {
    struct Case {
        const char* name;
        uint32_t attribute;
        std::vector<float> steps;
    };
    const std::vector<Case> cases = {
        {"pitch", kAttribTempoPitch, {1, 2, 1, 0, -3, 0}},
        {"tempo", kAttribTempo, {10, 25, 0, -20}},
        {"rate", kAttribTempoFreq, {kRate * 1.06f, kRate * 1.12f, kRate * 1.0f, kRate * 0.9f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Handle source = MakeStream(10 * kRate, 2, Sine(kToneHz), kStreamDecode);
        const Handle stream = CreateTempoStream(source, kSampleFloat | kFxFreeSource);
        ASSERT_TRUE(ChannelPlay(stream, false));
        std::vector<float> out = Render(kRate / 2);
        for (float value : c.steps) {
            ASSERT_TRUE(ChannelSetAttribute(stream, c.attribute, value));
            Append(out, Render(kRate / 4));
        }
        Append(out, Render(kRate / 2));
        const std::vector<double> x = Left(out);
        const double click = ClickLevelDbfs(x, kRate, kRate / 4, static_cast<int64_t>(x.size()));
        std::printf("[ figures  ] %s steps: %.1f dBFS\n", c.name, click);
        EXPECT_LT(click, kClickLimitDbfs);
        StreamFree(stream);
    }
}

// A feedback echo of 100 ms at half level, as a DSP function with its own delay line.
struct Echo {
    std::vector<float> line = std::vector<float>(static_cast<size_t>(kRate / 10) * 2, 0.0f);
    size_t at = 0;
};

void EchoDsp(Handle, Handle, float* buffer, uint32_t bytes, void* user) {
    auto* echo = static_cast<Echo*>(user);
    for (uint32_t i = 0; i < bytes / 4; ++i) {
        const float delayed = echo->line[echo->at];
        buffer[i] += 0.5f * delayed;
        echo->line[echo->at] = buffer[i];
        echo->at = (echo->at + 1) % echo->line.size();
    }
}

TEST_F(SoundQualityTest, TheTailAttributeLetsEffectsRingOutBeforeTheEnd) {
    struct Case {
        float tail;
        double sounding_until;  // seconds of sound heard (the source is 0.5 s)
        double ends_after;      // seconds until the end is reached
    };
    // Half level every 100 ms: -90 dBFS after about 1.4 s, then 0.1 s of quiet ends it; a
    // tail of 0.3 s cuts it short.
    for (const Case& c : {Case{0, 0.5, 0.5}, Case{5, 1.9, 2.0}, Case{0.3, 0.8, 0.8}}) {
        SCOPED_TRACE(c.tail);
        Echo echo;
        const Handle stream = MakeStream(kRate / 2, 2, Sine(kToneHz));
        ASSERT_NE(ChannelSetDsp(stream, EchoDsp, &echo, 0), 0u);
        ASSERT_TRUE(ChannelSetAttribute(stream, kAttribTail, c.tail));
        float tail = -1;
        ASSERT_TRUE(ChannelGetAttribute(stream, kAttribTail, &tail));
        EXPECT_EQ(tail, c.tail);
        int ends = 0;
        ChannelSetSync(
            stream, kSyncEnd, 0, [](Handle, Handle, uint32_t, void* n) { ++*static_cast<int*>(n); },
            &ends);
        ASSERT_TRUE(ChannelPlay(stream, false));
        std::vector<float> out;
        int64_t rendered = 0;
        while (ChannelIsActive(stream) != kActiveStopped && rendered < 10 * kRate) {
            Append(out, Render(441));
            rendered += 441;
            if (ChannelIsActive(stream) != kActiveStopped) {
                EXPECT_LE(ChannelGetPosition(stream), ChannelGetLength(stream));
            }
        }
        WaitForPendingSyncs();
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(ChannelGetPosition(stream), ChannelGetLength(stream));
        const double last = static_cast<double>(LastSounding(out)) / kRate;
        const double heard_above_90 = [&] {
            int64_t i = static_cast<int64_t>(out.size() / 2) - 1;
            while (i > 0 && std::abs(out[static_cast<size_t>(i) * 2]) < 3.2e-5f) --i;
            return static_cast<double>(i) / kRate;
        }();
        std::printf("[ figures  ] tail %.1f s: sound until %.3f s, ends after %.3f s\n", c.tail,
                    heard_above_90, static_cast<double>(rendered) / kRate);
        EXPECT_NEAR(heard_above_90, c.sounding_until, 0.1);
        EXPECT_NEAR(static_cast<double>(rendered) / kRate, c.ends_after, 0.1);
        EXPECT_LE(last, c.ends_after + 0.02);
        StreamFree(stream);
    }
}

}  // namespace
}  // namespace lumen::audio::testing
