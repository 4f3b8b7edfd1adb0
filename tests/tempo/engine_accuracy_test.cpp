// What is heard from each engine, rendered offline through our audio library: how long it
// lasts at every tempo and pitch, whether the end of a file is there, how soon sound follows a
// seek, and whether the reported position is the one being heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "support/burst_signal.h"
#include "support/chirp_signal.h"
#include "tempo/engine_render.h"
#include "tempo/tempo_test_signals.h"

namespace lumen::tempo {
namespace {

using lumen::testing::kChirpRate;
using lumen::testing::kChirpStart;
using testing::EngineRender;
using testing::EstimateFrequency;
using testing::kRate;
using testing::MakeSine;
using testing::MakeSpeechLike;
using testing::MeasureActivity;

// What the positions read are checked against.
enum class Heard {
    kRisingTone,  // the frequency of a rising tone in a short window around the reading
    kBursts       // where soft tone bursts before and after the reading landed
};

struct Engine {
    int kind;
    bool nonlinear;  // Speedy only
    int preset;      // Signalsmith only
    const char* name;
    // How far single readings of what is heard may stray beyond the 20 ms the position keeps
    // on average: stretchers play the source in grains, and the frequency a grain of a rising
    // tone shows is only as sharp as the stretcher's analysis (the cheaper preset's is coarse).
    double scatter;
    // Seconds of output played at normal speed from one place of the source (SoundTouch's
    // sequence): the end of the sound may come earlier or later by that times |1 - speed|.
    double grain;
    // The cheaper preset's coarse analysis plays a rising tone as neighbouring frequencies
    // beating against each other: a short window of it strays up to 75 ms either way while
    // bursts land within 10 ms of the position, so its positions are checked on bursts.
    Heard heard;
};

constexpr Engine kEngines[] = {
    {kSoundTouch, false, 0, "SoundTouch", 0.01, 0.083, Heard::kRisingTone},
    {kSpeedy, true, 0, "Speedy nonlinear", 0.01, 0.0, Heard::kRisingTone},
    {kSpeedy, false, 0, "Speedy linear", 0.01, 0.0, Heard::kRisingTone},
    {kSignalsmith, false, 0, "Signalsmith default", 0.01, 0.0, Heard::kRisingTone},
    {kSignalsmith, false, 1, "Signalsmith cheaper", 0.0, 0.0, Heard::kBursts},
};

// Seconds of rendered sound the frequency of the rising tone is read from: short, so that a
// reading tells one moment.
constexpr double kToneWindow = 0.02;

EngineOptions OptionsOf(const Engine& engine) {
    EngineOptions options;
    options.speedy.nonlinear = engine.nonlinear;
    options.signalsmith.preset = engine.preset;
    return options;
}

std::string NameOf(const ::testing::TestParamInfo<Engine>& info) {
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

constexpr double kToneSeconds = 12.0;

class EngineAccuracy : public ::testing::TestWithParam<Engine> {};

// Seconds from the start of `mix` to the end of its last loud 10 ms hop.
double LoudEnd(const std::vector<float>& mix) {
    const auto activity = MeasureActivity(mix, 2, static_cast<int64_t>(mix.size()) / 2);
    return static_cast<double>(activity.last_loud_end) / kRate;
}

// Seconds to the end of the last 5 ms hop of the first channel still at half the level of the
// tone (-6 dB), so that a stretcher's short fade-out does not count as tone.
double ToneEnd(const std::vector<float>& mix) {
    constexpr int kHop = kRate / 200;
    const int64_t frames = static_cast<int64_t>(mix.size()) / 2;
    std::vector<double> rms;
    for (int64_t at = 0; at + kHop <= frames; at += kHop) {
        double power = 0.0;
        for (int64_t i = at; i < at + kHop; ++i) power += double(mix[2 * i]) * mix[2 * i];
        rms.push_back(std::sqrt(power / kHop));
    }
    std::vector<double> sorted = rms;
    std::sort(sorted.begin(), sorted.end());
    const double level = sorted[sorted.size() * 3 / 4];  // the tone fills most of the mix
    for (size_t i = rms.size(); i-- > 0;)
        if (rms[i] >= 0.5 * level) return static_cast<double>((i + 1) * kHop) / kRate;
    return 0.0;
}

TEST_P(EngineAccuracy, DurationFollowsTheTempoWhateverThePitch) {
    const struct {
        float tempo;
        float pitch;
    } cases[] = {{50, 3}, {100, 2}, {50, 0}, {0, 5}, {-25, -4}, {100, -7}, {25, 4}, {10, -3}};
    for (const auto& c : cases) {
        const double speed = (c.tempo + 100.0) / 100.0;
        // A tone: its end says how long it lasted.
        {
            EngineRender render;
            ASSERT_TRUE(render.Open(GetParam().kind, OptionsOf(GetParam()),
                                    MakeSine(440.0, kToneSeconds, 0.5, 2), c.tempo, c.pitch));
            render.Render((kToneSeconds + 0.5) / speed + 1.0);
            const double end = ToneEnd(render.Mix());
            std::printf("[ figures  ] %s tempo %+.0f pitch %+.0f: tone lasts %.3f s (%.3f)\n",
                        GetParam().name, c.tempo, c.pitch, end, kToneSeconds / speed);
            EXPECT_NEAR(end, kToneSeconds / speed, 0.01 * kToneSeconds / speed)
                << c.tempo << " " << c.pitch;
        }
        // Speech with pauses, which the nonlinear speed-up shortens more than the voice.
        {
            auto speech = MakeSpeechLike(10.0, 2);
            const double in_end = LoudEnd(speech.samples);
            EngineRender render;
            ASSERT_TRUE(render.Open(GetParam().kind, OptionsOf(GetParam()),
                                    std::move(speech.samples), c.tempo, c.pitch));
            render.Render(10.0 / speed + 1.0);
            const double end = LoudEnd(render.Mix());
            std::printf("[ figures  ] %s tempo %+.0f pitch %+.0f: speech ends at %.3f s (%.3f)\n",
                        GetParam().name, c.tempo, c.pitch, end, in_end / speed);
            EXPECT_NEAR(end, in_end / speed, 0.01 * in_end / speed) << c.tempo << " " << c.pitch;
        }
    }
}

// Frequency of the first channel in the `seconds` around frame `at` (0 when unknown).
double FrequencyAround(const std::vector<float>& mix, int64_t at, double seconds) {
    const int64_t half = static_cast<int64_t>(seconds * kRate / 2);
    const int64_t frames = static_cast<int64_t>(mix.size()) / 2;
    if (at - half < 1 || at + half > frames) return 0.0;
    return EstimateFrequency(mix, 2, at - half, at + half);
}

// 440 Hz, and 880 Hz in the last 100 ms: the end of the file can be told apart.
std::vector<float> ToneWithMarkedEnd(double seconds) {
    std::vector<float> tone = MakeSine(440.0, seconds - 0.1, 0.0, 2);
    const std::vector<float> end = MakeSine(880.0, 0.1, 0.0, 2);
    tone.insert(tone.end(), end.begin(), end.end());
    return tone;
}

TEST_P(EngineAccuracy, TheLastHundredMillisecondsOfAFileAreHeard) {
    for (float tempo : {0.0f, 50.0f, 100.0f, -25.0f, -50.0f}) {
        const double speed = (tempo + 100.0) / 100.0;
        EngineRender render;
        ASSERT_TRUE(render.Open(GetParam().kind, OptionsOf(GetParam()), ToneWithMarkedEnd(2.0),
                                tempo, 0.0f));
        render.Render(2.0 / speed + 1.0);
        EXPECT_TRUE(render.Stopped());
        const double end = ToneEnd(render.Mix());
        const int64_t marked = static_cast<int64_t>((end - 0.05 / speed) * kRate);
        const double hz = FrequencyAround(render.Mix(), marked, 0.05 / speed);
        std::printf("[ figures  ] %s tempo %+.0f: sound ends at %.3f s (%.3f), %.1f Hz before\n",
                    GetParam().name, tempo, end, 2.0 / speed, hz);
        EXPECT_NEAR(end, 2.0 / speed, 0.02 + GetParam().grain * std::fabs(1.0 - speed)) << tempo;
        EXPECT_NEAR(hz, 880.0, 880.0 * 0.02) << tempo;
    }
}

std::vector<float> MakeChirp(double seconds) {
    return lumen::testing::MakeChirp(seconds, kRate);
}

double PeakFrequencyAround(const std::vector<float>& mix, int64_t at, double seconds, double low,
                           double high) {
    return lumen::testing::PeakFrequencyAround(mix, kRate, at, seconds, low, high);
}

TEST_P(EngineAccuracy, SoundFollowsASeekAtOnceFromWhereItWasAsked) {
    const bool bursts = GetParam().heard == Heard::kBursts;
    for (float tempo : {0.0f, 50.0f, 100.0f, -25.0f}) {
        const double speed = (tempo + 100.0) / 100.0;
        std::vector<double> heard_from;  // with bursts: where each seek's sound began
        if (bursts) {
            // The same seeks over bursts first, for an engine whose rising tone tells no moment.
            EngineRender render;
            ASSERT_TRUE(render.Open(GetParam().kind, OptionsOf(GetParam()),
                                    lumen::testing::MakeBursts(10.0, kRate), tempo, 0.0f));
            render.Render(1.0);
            for (double to : {5.0, 2.0, 7.5}) {
                render.Engine().SetPosition(to);
                const int64_t seek_at = render.Frames();
                render.Render(0.6);
                heard_from.push_back(lumen::testing::BurstSecondsFrom(render.Mix(), kRate, seek_at,
                                                                      to, speed, seek_at));
            }
        }
        EngineRender render;
        ASSERT_TRUE(
            render.Open(GetParam().kind, OptionsOf(GetParam()), MakeChirp(10.0), tempo, 0.0f));
        render.Render(1.0);
        int seek = 0;
        for (double to : {5.0, 2.0, 7.5}) {
            render.Engine().SetPosition(to);
            const int64_t seek_at = render.Frames();
            render.Render(0.3);
            // The first 1 ms window after the seek whose level is half the tone's.
            int64_t sound_at = -1;
            for (int64_t at = seek_at; at + kRate / 1000 <= render.Frames(); at += kRate / 1000) {
                double power = 0.0;
                for (int64_t i = at; i < at + kRate / 1000; ++i)
                    power += double(render.Mix()[2 * i]) * render.Mix()[2 * i];
                if (std::sqrt(power / (kRate / 1000)) >= 0.5 * 0.4 / std::sqrt(2.0)) {
                    sound_at = at;
                    break;
                }
            }
            ASSERT_GE(sound_at, 0) << tempo << " " << to;
            const double gap = static_cast<double>(sound_at - seek_at) / kRate;
            // And it stays: the quietest 1 ms of the next 30 ms, against the tone's level (a
            // stretcher started from silence fades in; the crossfade from the sound before
            // the seek costs 3 dB).
            double quietest = 1.0;
            for (int64_t at = sound_at; at < sound_at + kRate * 30 / 1000; at += kRate / 1000) {
                double power = 0.0;
                for (int64_t i = at; i < at + kRate / 1000; ++i)
                    power += double(render.Mix()[2 * i]) * render.Mix()[2 * i];
                quietest =
                    std::min(quietest, std::sqrt(power / (kRate / 1000)) / (0.4 / std::sqrt(2.0)));
            }
            double heard = 0.0, expected = to;
            if (bursts) {
                heard = heard_from[seek++];
            } else {
                // What is heard in the first 60 ms of the sound, told by the tone's frequency;
                // a grain engine plays its first grain at normal speed.
                expected = to + 0.03 * (GetParam().grain > 0.06 ? 1.0 : speed);
                const double hz =
                    PeakFrequencyAround(render.Mix(), sound_at + kRate * 30 / 1000, 0.06,
                                        kChirpStart + kChirpRate * expected - 60.0,
                                        kChirpStart + kChirpRate * expected + 60.0);
                heard = (hz - kChirpStart) / kChirpRate;
            }
            std::printf(
                "[ figures  ] %s tempo %+.0f: seek to %.1f s, sound after %.1f ms, from %+.1f ms, "
                "quietest ms after %+.1f dB\n",
                GetParam().name, tempo, to, gap * 1000.0, (heard - expected) * 1000.0,
                20.0 * std::log10(std::max(quietest, 1e-6)));
            EXPECT_LT(gap, 0.02) << tempo << " " << to;
            // (The cheaper preset's rising tone beats everywhere, seek or not.)
            if (!bursts) EXPECT_GE(quietest, 0.5) << tempo << " " << to;
            EXPECT_NEAR(heard, expected, 0.02 + GetParam().scatter) << tempo << " " << to;
        }
    }
}

TEST_P(EngineAccuracy, EveryPositionReadIsWhatIsBeingHeard) {
    // Tempo, and the playback rate the mixer resamples at (which moves the pitch with it).
    const struct {
        float tempo;
        float rate;
    } cases[] = {{0, 1}, {50, 1}, {100, 1}, {-25, 1}, {-50, 1}, {0, 1.5f}, {50, 0.8f}, {-25, 2}};
    for (const auto& c : cases) {
        const bool bursts = GetParam().heard == Heard::kBursts;
        EngineRender render;
        ASSERT_TRUE(render.Open(GetParam().kind, OptionsOf(GetParam()),
                                bursts ? lumen::testing::MakeBursts(10.0, kRate) : MakeChirp(10.0),
                                c.tempo, 0.0f));
        ASSERT_TRUE(audio::ChannelSetAttribute(render.Played(), audio::kAttribFreq,
                                               c.rate * static_cast<float>(kRate)));
        struct Reading {
            int64_t frame;  // frames rendered when it was taken
            double position;
        };
        std::vector<Reading> readings;
        // Readings fall anywhere within the engines' blocks: every 23rd step of 256 frames, or
        // every 11th with bursts, which cannot tell what was heard before the first burst after
        // a seek.
        const int every = bursts ? 11 : 23;
        int steps = 0;
        auto read = [&] {
            if (++steps % every == 0)
                readings.push_back({render.Frames(), render.Engine().GetPosition()});
        };
        // The start and two seeks: a reading that near them is not measured, the frequency
        // around it being of both sides.
        std::vector<int64_t> jumps = {0};
        const double starts[] = {0.0, 6.0, 3.0};  // the source second played from at each jump
        render.Render(2.0, 256, read);
        for (double to : {starts[1], starts[2]}) {
            render.Engine().SetPosition(to);
            jumps.push_back(render.Frames());
            render.Render(1.0, 256, read);
        }

        std::vector<double> offsets;  // position minus what is heard, seconds
        for (const Reading& r : readings) {
            const bool near_jump = std::any_of(jumps.begin(), jumps.end(), [&](int64_t at) {
                return std::abs(r.frame - at) < kRate / 10;
            });
            if (near_jump) continue;
            // What was heard at that moment, told by the frequency around it or by the bursts
            // on either side (none from before the last seek).
            const auto next = std::upper_bound(jumps.begin(), jumps.end(), r.frame);
            const int64_t since = *std::prev(next);
            const int64_t until = next == jumps.end() ? render.Frames() : *next;
            const double speed = (c.tempo + 100.0) / 100.0 * c.rate;
            // The bursts are told apart by where the steady pace puts them, not by the position
            // under test: one a whole burst off would otherwise be read as right.
            const double steady = starts[std::prev(next) - jumps.begin()] +
                                  static_cast<double>(r.frame - since) / kRate * speed;
            const double heard =
                bursts ? lumen::testing::BurstSecondsHeard(render.Mix(), kRate, r.frame, steady,
                                                           speed, since, until)
                       : lumen::testing::ChirpSecondsHeard(render.Mix(), kRate, r.frame,
                                                           kToneWindow, r.position, c.rate);
            if (heard < 0.0) continue;
            offsets.push_back(r.position - heard);
        }
        double mean = 0.0, worst = 0.0;
        for (double o : offsets) {
            mean += o / static_cast<double>(offsets.size());
            worst = std::max(worst, std::fabs(o));
        }
        std::printf(
            "[ figures  ] %s tempo %+.0f rate %.2f: %zu positions, mean %+.1f ms, worst %.1f ms "
            "from what is heard\n",
            GetParam().name, c.tempo, c.rate, offsets.size(), mean * 1000.0, worst * 1000.0);
        EXPECT_GT(offsets.size(), 20u);
        EXPECT_LT(std::fabs(mean), 0.01) << c.tempo << " " << c.rate;
        EXPECT_LT(worst, 0.02) << c.tempo << " " << c.rate;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineAccuracy, ::testing::ValuesIn(kEngines), NameOf);

}  // namespace
}  // namespace lumen::tempo
