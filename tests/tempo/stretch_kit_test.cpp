// The high-quality stretch kit: preset sizes, the tonality mapping, exact output counts,
// timing of stretched speech and pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "tempo/signalsmith_processor.h"
#include "tempo/stretch_kit.h"
#include "tempo/tempo_test_signals.h"

namespace lumen::tempo {
namespace {

using testing::EstimateFrequency;
using testing::kRate;
using testing::MakeSine;
using testing::MakeSpeechLike;
using testing::MeasureActivity;

// The expected sizes come from the whole-number rate: default block 0.12 s and interval 0.03 s of
// frames, cheaper block 0.1 s and interval 0.04 s, each truncated, so 44100 gives 5292/1323 and
// 4410/1764.
TEST(StretchKit, PresetSizesTruncate) {
    struct Case {
        float rate;
        StretchPresetSizes fine;
        StretchPresetSizes cheap;
    };
    const Case cases[] = {
        {44100.0f, {5292, 1323, false}, {4410, 1764, true}},
        {48000.0f, {5760, 1440, false}, {4800, 1920, true}},
        {22050.9f, {2646, 661, false}, {2205, 882, true}},  // rate 22050; 661.5 → 661
        {8000.0f, {960, 240, false}, {800, 320, true}},
    };
    for (const Case& c : cases) {
        const auto fine = DefaultPresetSizes(c.rate);
        const auto cheap = CheaperPresetSizes(c.rate);
        EXPECT_EQ(fine.block, c.fine.block) << c.rate;
        EXPECT_EQ(fine.interval, c.fine.interval) << c.rate;
        // Only the cheaper preset splits computation, at every rate in the table.
        EXPECT_FALSE(fine.split_computation);
        EXPECT_EQ(cheap.block, c.cheap.block) << c.rate;
        EXPECT_EQ(cheap.interval, c.cheap.interval) << c.rate;
        EXPECT_TRUE(cheap.split_computation);
    }
}

// Before any preset the kit reports engine 0 and no latency. A preset picks engine 3 (default) or
// 2 (cheaper), can be applied again with another channel count, and fails on zero channels or zero
// rate.
TEST(StretchKit, PresetsPickTheEngines) {
    StretchKit kit;
    EXPECT_EQ(kit.EngineVersion(), 0);
    EXPECT_EQ(kit.InputLatency() + kit.OutputLatency(), 0);
    ASSERT_TRUE(kit.PresetDefault(2, 44100.0f));
    EXPECT_EQ(kit.EngineVersion(), 3);
    EXPECT_GT(kit.InputLatency(), 0);
    EXPECT_GT(kit.OutputLatency(), 0);
    ASSERT_TRUE(kit.PresetCheaper(1, 48000.0f));
    EXPECT_EQ(kit.EngineVersion(), 2);
    EXPECT_EQ(kit.Channels(), 1);
    EXPECT_FALSE(kit.PresetDefault(0, 44100.0f));
    EXPECT_FALSE(kit.PresetDefault(2, 0.0f));
}

TEST(StretchKit, TonalityLimitMapsOntoFormants) {
    struct Case {
        float limit;
        bool preserve;
        double weight;
    };
    const Case cases[] = {
        {0.0f, false, 0.0},
        {-1.0f, false, 0.0},
        {8000.0f / 44100.0f, true, 1.0 - (8000.0 / 44100.0) / 0.5},
        {0.25f, true, 0.5},
        {0.5f, false, 0.0},
        {20000.0f / 22050.0f, false, 0.0},
    };
    for (const Case& c : cases) {
        const TimbreMapping m = MapTonalityLimit(c.limit);
        EXPECT_EQ(m.preserve_formants, c.preserve) << c.limit;
        EXPECT_NEAR(m.formant_weight, c.weight, 1e-6) << c.limit;
    }
}

// Whatever the ratio, from 1024 in to 341 out up to 1024 in to 10240 out and even 0 in to 64 out,
// Process must fill exactly the frames asked. One kit per preset serves all cases in turn, so each
// call follows the state left by the one before.
TEST(StretchKit, ProcessWritesExactlyTheFramesAsked) {
    struct Case {
        int in;
        int out;
    };
    const Case cases[] = {{1024, 1024}, {1024, 341}, {1024, 4096}, {1, 1},
                          {1024, 103},  {7, 70},     {0, 64},      {1024, 10240}};
    for (bool finer : {true, false}) {
        StretchKit kit;
        ASSERT_TRUE(finer ? kit.PresetDefault(2, 44100.0f) : kit.PresetCheaper(2, 44100.0f));
        std::vector<float> in(1024, 0.25f);
        // Both channels read the same buffer of constant 0.25.
        const float* ins[2] = {in.data(), in.data()};
        for (const Case& c : cases) {
            // 7.0 marks unwritten samples; 16 spare samples past the request show whether Process
            // wrote too far.
            std::vector<float> left(c.out + 16, 7.0f);
            std::vector<float> right(c.out + 16, 7.0f);
            float* outs[2] = {left.data(), right.data()};
            kit.Process(ins, c.in, outs, c.out);
            for (int i = 0; i < c.out; ++i) {
                ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
                ASSERT_NE(left[i], 7.0f) << c.in << " → " << c.out << " at " << i;
            }
            // Only the left channel's first spare sample is checked for overrun.
            EXPECT_EQ(left[c.out], 7.0f) << "wrote past " << c.out;
        }
    }
}

// Pre-roll as the engine does, then blocks of 1024 with round(n / speed) out, then the
// latency's worth of silence so the tail of the input comes out too.
std::vector<float> Stretch(StretchKit& kit, const std::vector<float>& input, int channels,
                           double speed, int64_t* written_for_input) {
    const int64_t frames = static_cast<int64_t>(input.size()) / channels;
    const int latency = kit.InputLatency() + kit.OutputLatency();
    std::vector<float> padded(input);
    // Appends latency frames of silence, so pushing them through carries the input's last frames
    // out past the kit's delay.
    padded.resize(input.size() + static_cast<size_t>(latency) * channels, 0.0f);

    std::vector<std::vector<float>> in(channels), out(channels);
    std::vector<const float*> ins(channels);
    std::vector<float*> outs(channels);
    std::vector<float> result;
    int64_t at = 0;
    // Copies n frames at position at from the interleaved padded input into planar per-channel
    // buffers, asks Process for m frames, advances at by n, and appends the output interleaved
    // only if keep.
    auto block = [&](int n, int m, bool keep) {
        for (int c = 0; c < channels; ++c) {
            // At least one element, so data() points into a live buffer even for a zero-frame
            // call.
            in[c].resize(std::max(n, 1));
            out[c].resize(m);
            for (int i = 0; i < n; ++i) in[c][i] = padded[(at + i) * channels + c];
            ins[c] = in[c].data();
            outs[c] = out[c].data();
        }
        kit.Process(ins.data(), n, outs.data(), m);
        at += n;
        if (!keep) return;
        for (int i = 0; i < m; ++i) {
            for (int c = 0; c < channels; ++c) result.push_back(out[c][i]);
        }
    };
    // Pre-roll feeds min(latency, frames) frames with as many out and throws that output away;
    // input shorter than the latency is taken whole.
    const int preroll = static_cast<int>(std::min<int64_t>(latency, frames));
    block(preroll, preroll, false);
    int64_t for_input = 0;
    const int64_t total = frames + latency;
    while (at < total) {
        const int n = static_cast<int>(std::min<int64_t>(1024, total - at));
        // At speed 2 a full block of 1024 asks for 512 frames out; at speed 1, for 1024.
        const int m = SignalsmithOutputFrames(n, speed);
        for_input += m;  // the pre-roll shifted everything by the latency
        block(n, m, true);
    }
    *written_for_input = for_input;
    return result;
}

struct PresetCase {
    bool finer;
    const char* name;
};

// Each test runs once per preset; Configure applies it at kRate for the given channel count.
class StretchKitPresets : public ::testing::TestWithParam<PresetCase> {
protected:
    void Configure(StretchKit& kit, int channels) {
        ASSERT_TRUE(GetParam().finer ? kit.PresetDefault(channels, kRate)
                                     : kit.PresetCheaper(channels, kRate));
    }
};

// Ten seconds of speech at speed 2 must ask for about 5 s of output, within 0.1 s. The end of
// speech and each onset must fall at half their input time, within 0.1 s, with no underrun.
TEST_P(StretchKitPresets, DoubleTempoHalvesSpeech) {
    StretchKit kit;
    Configure(kit, 2);
    const auto speech = MakeSpeechLike(10.0, 2);
    int64_t for_input = 0;
    const std::vector<float> out = Stretch(kit, speech.samples, 2, 2.0, &for_input);
    const auto in = MeasureActivity(speech.samples, 2, speech.frames);
    const auto got = MeasureActivity(out, 2, static_cast<int64_t>(out.size()) / 2);
    const double end_in = static_cast<double>(in.last_loud_end) / kRate;
    const double end_out = static_cast<double>(got.last_loud_end) / kRate;
    std::printf(
        "[ figures  ] %s +100 %%: %.3f s of output for 10 s; speech ends at %.3f s "
        "(input %.3f s); %lld frames of underrun\n",
        GetParam().name, static_cast<double>(for_input) / kRate, end_out, end_in,
        static_cast<long long>(kit.UnderrunFrames()));
    EXPECT_NEAR(static_cast<double>(for_input) / kRate, 5.0, 0.1);
    EXPECT_NEAR(end_out, end_in / 2.0, 0.1);
    // Every stretch of speech starts where half its input time says, within 2 % of 5 s.
    ASSERT_EQ(got.onsets.size(), in.onsets.size());
    for (size_t i = 0; i < in.onsets.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(got.onsets[i]) / kRate,
                    static_cast<double>(in.onsets[i]) / kRate / 2.0, 0.1)
            << "onset " << i;
    }
    EXPECT_EQ(kit.UnderrunFrames(), 0);
}

TEST_P(StretchKitPresets, TempoZeroKeepsLengthAndTiming) {
    StretchKit kit;
    Configure(kit, 2);
    const auto speech = MakeSpeechLike(10.0, 2);
    int64_t for_input = 0;
    const std::vector<float> out = Stretch(kit, speech.samples, 2, 1.0, &for_input);
    // At speed 1 the frames asked for after pre-roll add up to exactly the input length.
    EXPECT_EQ(for_input, speech.frames);
    const auto in = MeasureActivity(speech.samples, 2, speech.frames);
    const auto got = MeasureActivity(out, 2, static_cast<int64_t>(out.size()) / 2);
    ASSERT_EQ(got.onsets.size(), in.onsets.size());
    for (size_t i = 0; i < in.onsets.size(); ++i) {
        // Never late; early by at most the part of the kit's delay it trims away once it
        // sees the stretcher does not need it.
        const double shift = static_cast<double>(got.onsets[i] - in.onsets[i]) / kRate;
        // Onsets may move at most 20 ms later and 60 ms earlier.
        EXPECT_LE(shift, 0.02) << "onset " << i;
        EXPECT_GE(shift, -0.06) << "onset " << i;
    }
}

TEST_P(StretchKitPresets, OctaveUpKeepsDuration) {
    StretchKit kit;
    Configure(kit, 2);
    // +12 semitones is set and the kit Reset before any audio; the scale it reports is then 2, an
    // octave.
    kit.SetTransposeSemitones(12.0f);
    kit.Reset();
    EXPECT_DOUBLE_EQ(kit.PitchScale(), 2.0);
    const std::vector<float> input = MakeSine(440.0, 2.0, 0.5, 2);
    int64_t for_input = 0;
    const std::vector<float> out = Stretch(kit, input, 2, 1.0, &for_input);
    const double hz = EstimateFrequency(out, 2, kRate / 4, kRate * 7 / 4);
    const auto activity = MeasureActivity(out, 2, static_cast<int64_t>(out.size()) / 2);
    const double end = static_cast<double>(activity.last_loud_end) / kRate;
    std::printf("[ figures  ] %s +12 semitones: %.2f Hz, tone ends at %.3f s\n", GetParam().name,
                hz, end);
    EXPECT_NEAR(hz, 880.0, 8.8);
    // Speed 1 still asks for exactly the input's 2.5 s of frames, tone plus silence.
    EXPECT_EQ(for_input, static_cast<int64_t>(input.size()) / 2);
    EXPECT_NEAR(end, 2.0, 2.0 * 0.02);
    EXPECT_EQ(kit.UnderrunFrames(), 0);
}

TEST_P(StretchKitPresets, OctaveUpWithATonalityLimit) {
    StretchKit kit;
    Configure(kit, 1);
    // The limit is given as a fraction of the sample rate, the unit MapTonalityLimit takes. With
    // it the kit must turn formant preservation on, and the tone must still come out at 880 Hz.
    kit.SetTransposeSemitones(12.0f, 8000.0f / kRate);
    kit.Reset();
    EXPECT_TRUE(kit.Timbre().preserve_formants);
    const std::vector<float> input = MakeSine(440.0, 2.0, 0.5, 1);
    int64_t for_input = 0;
    const std::vector<float> out = Stretch(kit, input, 1, 1.0, &for_input);
    const double hz = EstimateFrequency(out, 1, kRate / 4, kRate * 7 / 4);
    std::printf("[ figures  ] %s +12 semitones, limit 8000 Hz: %.2f Hz\n", GetParam().name, hz);
    EXPECT_NEAR(hz, 880.0, 8.8);
}

INSTANTIATE_TEST_SUITE_P(Presets, StretchKitPresets,
                         ::testing::Values(PresetCase{true, "default (R3)"},
                                           PresetCase{false, "cheaper (R2)"}),
                         [](const auto& info) { return info.param.finer ? "Default" : "Cheaper"; });

}  // namespace
}  // namespace lumen::tempo
