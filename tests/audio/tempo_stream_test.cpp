// Tempo streams: SoundTouch over a decode channel, measured in source terms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/audio_library.h"
#include "engine_test_util.h"

namespace lumen::audio::testing {
namespace {

using TempoStreamTest = ManualOutputTest;

// Creates a two-channel float decode stream of `frames` frames and wraps it in a tempo stream.
// When `source_out` is given, the source handle is also returned through it. kFxFreeSource gives
// the tempo stream ownership of the source, so freeing the tempo stream frees the source too, as
// the freeing test below checks.
Handle MakeTempo(int64_t frames, Signal signal, Handle* source_out = nullptr) {
    const Handle source = MakeStream(frames, 2, std::move(signal), kStreamDecode | kSampleFloat);
    if (source_out != nullptr) *source_out = source;
    return CreateTempoStream(source, kSampleFloat | kFxFreeSource);
}

// Takes the vector by value because nth_element reorders it. The result is the element at index
// size/2: for an even count that is the upper of the two middle values, not their mean. Callers
// pass non-empty vectors.
double Median(std::vector<float> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// A tempo of 50 plays 50% faster, a factor of 1.5, so 2 s of source should play in about 1.333 s.
// Length and position must stay in source seconds.
TEST_F(TempoStreamTest, FasterTempoShortensPlayButPositionAndLengthStayInSourceTime) {
    const Handle tempo = MakeTempo(2 * kRate, Sine(330));
    ASSERT_NE(tempo, 0u) << LastError();
    ASSERT_TRUE(ChannelSetAttribute(tempo, kAttribTempo, 50));
    EXPECT_DOUBLE_EQ(Seconds(tempo, ChannelGetLength(tempo)), 2.0);
    ASSERT_TRUE(ChannelPlay(tempo, false));

    // Half of the expected 1.333 s of output: a second of the source has been heard.
    RenderNoSoundDevice(nullptr, kRate * 2 / 3);
    // The position counts source consumed, not output produced: 0.667 s of output at 1.5x is 1.0 s
    // of source.
    EXPECT_NEAR(Seconds(tempo, ChannelGetPosition(tempo)), 1.0, 0.05);
    EXPECT_EQ(ChannelIsActive(tempo), kActivePlaying);

    const int64_t rest = RenderUntilStopped(tempo, 3 * kRate);
    // Adds the 2/3 s rendered earlier to the frames rendered until the stream stopped. The
    // expected total is 2 / 1.5 = 1.333 s, within 0.04 s.
    const double played = (kRate * 2.0 / 3 + rest) / kRate;
    EXPECT_NEAR(played, 2.0 / 1.5, 0.04);
    // At the end the position matches the full 2 s length exactly, not an approximation.
    EXPECT_DOUBLE_EQ(Seconds(tempo, ChannelGetPosition(tempo)), 2.0);
}

TEST_F(TempoStreamTest, SeekingLandsAtTheSourcePosition) {
    // The sound is a slow ramp, so its level says where in the source it comes from.
    const int64_t length = 4 * kRate;
    // The level is frame/length and rises from 0 towards 1, so at 3 s of a 4 s source it reads
    // 0.75.
    const Handle tempo = MakeTempo(
        length, [length](int64_t frame, int) { return static_cast<float>(frame) / length; });
    ASSERT_TRUE(ChannelSetAttribute(tempo, kAttribTempo, 50));
    ASSERT_TRUE(ChannelPlay(tempo, false));
    RenderNoSoundDevice(nullptr, 4410);

    // Converts 3.0 source seconds to bytes. Flushing drops whatever was rendered before the seek,
    // so the output that follows comes from the new place.
    ASSERT_TRUE(ChannelSetPosition(tempo, ChannelSeconds2Bytes(tempo, 3.0), kPosByte | kPosFlush));
    EXPECT_DOUBLE_EQ(Seconds(tempo, ChannelGetPosition(tempo)), 3.0);
    const std::vector<float> out = Render(4410);  // 0.1 s at 1.5x: 0.15 s of the source
    // Output is interleaved stereo, so the even indices form the left channel.
    std::vector<float> left(out.size() / 2);
    for (size_t i = 0; i < left.size(); ++i) left[i] = out[i * 2];
    // 0.15 s of source starting at 3.0 s spans 3.0 to 3.15, so the middle sample comes from 3.075
    // s and its level is 3.075/4 ≈ 0.769.
    EXPECT_NEAR(Median(left), (3.0 + 0.075) / 4.0, 0.01);
    // The position has moved on by the 0.15 s of source consumed.
    EXPECT_NEAR(Seconds(tempo, ChannelGetPosition(tempo)), 3.15, 0.03);
}

TEST_F(TempoStreamTest, AttributesAreStoredAndChecked) {
    const Handle tempo = MakeTempo(kRate, Sine(440));
    struct Case {
        uint32_t attrib;
        float initial;
        float set;
    };
    const Case cases[] = {
        {kAttribTempo, 0, -25},
        {kAttribTempoPitch, 0, 3},
        {kAttribTempoFreq, kRate, 48000},
        {kAttribTempoUseAaFilter, 1, 0},
        {kAttribTempoAaFilterLength, 32, 64},
        {kAttribTempoUseQuickAlgorithm, 0, 1},
        {kAttribTempoSequenceMs, 82, 0},
        {kAttribTempoSeekWindowMs, 28, 0},
        {kAttribTempoOverlapMs, 8, 12},
        {kAttribTempoPreventClick, 0, 1},
    };
    for (const Case& c : cases) {
        // Starts at -1, which no expected initial value equals, so a get that leaves `value`
        // untouched fails the check.
        float value = -1;
        ASSERT_TRUE(ChannelGetAttribute(tempo, c.attrib, &value)) << std::hex << c.attrib;
        EXPECT_EQ(value, c.initial) << std::hex << c.attrib;
        ASSERT_TRUE(ChannelSetAttribute(tempo, c.attrib, c.set)) << std::hex << c.attrib;
        ASSERT_TRUE(ChannelGetAttribute(tempo, c.attrib, &value));
        EXPECT_EQ(value, c.set) << std::hex << c.attrib;
    }
    // An anti-alias filter length of 4 is refused with kErrorIllegalParam, while 64 was accepted
    // above.
    EXPECT_FALSE(ChannelSetAttribute(tempo, kAttribTempoAaFilterLength, 4));
    EXPECT_EQ(LastError(), kErrorIllegalParam);
    // Tempo attributes belong to tempo streams.
    const Handle plain = MakeStream(kRate, 2, Sine(440));
    float value = 0;
    // A plain stream has no tempo attributes, and asking for one fails with kErrorIllegalType.
    EXPECT_FALSE(ChannelGetAttribute(plain, kAttribTempo, &value));
    EXPECT_EQ(LastError(), kErrorIllegalType);
    // It still plays with everything changed, prevent-click seeks included.
    ASSERT_TRUE(ChannelPlay(tempo, false));
    RenderNoSoundDevice(nullptr, 2000);
    // This seek runs with every attribute still at its changed value, including zero sequence and
    // seek-window lengths and prevent-click on.
    ASSERT_TRUE(ChannelSetPosition(tempo, ChannelSeconds2Bytes(tempo, 0.5), kPosByte | kPosFlush));
    const std::vector<float> out = Render(4000);
    EXPECT_NE(LastSounding(out), -1);
}

TEST_F(TempoStreamTest, FreeingTheTempoStreamFreesItsSourceWhichServesTagsMeanwhile) {
    Handle source = 0;
    const Handle tempo = MakeTempo(kRate, Sine(440), &source);
    ASSERT_NE(tempo, 0u);
    // The source stays usable for its information while the tempo stream owns it.
    EXPECT_NE(ChannelGetTags(source, static_cast<int>(TagKind::kOgg)), nullptr);
    float bitrate = 0;
    ASSERT_TRUE(ChannelGetAttribute(tempo, kAttribBitrate, &bitrate));
    // 1411.2 equals 44100 Hz × 2 channels × 16 bits / 1000.
    EXPECT_FLOAT_EQ(bitrate, 1411.2f);
    // A source already taken by one tempo stream cannot feed a second one, and the attempt fails
    // with kErrorAlready.
    EXPECT_EQ(CreateTempoStream(source, kSampleFloat | kFxFreeSource), 0u);
    EXPECT_EQ(LastError(), kErrorAlready);
    ASSERT_TRUE(ChannelPlay(tempo, false));
    RenderNoSoundDevice(nullptr, 1000);
    ASSERT_TRUE(StreamFree(tempo));
    // Freeing the tempo stream has already freed its source, so the handle is no longer valid.
    EXPECT_FALSE(StreamFree(source));
    EXPECT_EQ(LastError(), kErrorHandle);
}

TEST_F(TempoStreamTest, PitchAndRateKeepTheLengthOrChangeIt) {
    struct Case {
        float tempo;
        float pitch;
        float freq;
        double expected_seconds;
    };
    for (const Case& c :
         {Case{0, 5, kRate, 1.0}, Case{-50, 0, kRate, 2.0}, Case{0, 0, kRate * 2.0f, 0.5}}) {
        const Handle tempo = MakeTempo(kRate, Sine(440));
        ASSERT_TRUE(ChannelSetAttribute(tempo, kAttribTempo, c.tempo));
        ASSERT_TRUE(ChannelSetAttribute(tempo, kAttribTempoPitch, c.pitch));
        ASSERT_TRUE(ChannelSetAttribute(tempo, kAttribTempoFreq, c.freq));
        ASSERT_TRUE(ChannelPlay(tempo, false));
        const double played = RenderUntilStopped(tempo, 4 * kRate) / static_cast<double>(kRate);
        EXPECT_NEAR(played, c.expected_seconds, 0.04) << c.tempo << " " << c.pitch << " " << c.freq;
        // Freed on each pass, which also frees that pass's source.
        StreamFree(tempo);
    }
}

}  // namespace
}  // namespace lumen::audio::testing
