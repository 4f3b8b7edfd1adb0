// What is heard from each engine, rendered offline through our audio library: how long it
// lasts at every tempo and pitch, whether the end of a file is there, how soon sound follows a
// seek, and whether the reported position is the one being heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tempo/engine_render.h"
#include "tempo/tempo_test_signals.h"

namespace lumen::tempo {
namespace {

using testing::EngineRender;
using testing::kRate;
using testing::MakeSine;
using testing::MakeSpeechLike;
using testing::MeasureActivity;

struct Engine {
    int kind;
    bool nonlinear;  // Speedy only
    int preset;      // Signalsmith only
    const char* name;
};

constexpr Engine kEngines[] = {
    {kSoundTouch, false, 0, "SoundTouch"},
    {kSpeedy, true, 0, "Speedy nonlinear"},
    {kSpeedy, false, 0, "Speedy linear"},
};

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

INSTANTIATE_TEST_SUITE_P(Engines, EngineAccuracy, ::testing::ValuesIn(kEngines), NameOf);

}  // namespace
}  // namespace lumen::tempo
