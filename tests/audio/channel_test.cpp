// Channels through the mixer: content, position, rate, volume, DSP and effects, decoding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "audio/audio_library.h"
#include "audio/fx_types.h"
#include "engine_test_util.h"
#include "support/temp_folder.h"

namespace lumen::audio::testing {
namespace {

using ChannelTest = ManualOutputTest;

// Bytes of one float frame: 8 for stereo, which is why lengths and positions below appear as
// frames × 8.
int64_t FrameBytes(int channels) {
    return channels * static_cast<int64_t>(sizeof(float));
}

// Reads a float decode channel in chunks of 999 stereo frames. Because 10007 is not a multiple of
// 999, the last chunk is partial, and the next call returns a negative count with kErrorEnded.
TEST_F(ChannelTest, GetDataOnADecodeChannelGivesTheSourceSamplesExactly) {
    const int64_t length = 10007;
    const Handle decode = MakeStream(length, 2, Ramp(length), kStreamDecode | kSampleFloat);
    ASSERT_NE(decode, 0u);
    EXPECT_EQ(ChannelGetLength(decode), length * 8);
    std::vector<float> all;
    std::vector<float> buffer(2 * 999);
    for (;;) {
        const int32_t got = ChannelGetData(decode, buffer.data(),
                                           static_cast<uint32_t>(buffer.size() * 4) | kDataFloat);
        if (got < 0) break;
        all.insert(all.end(), buffer.begin(), buffer.begin() + got / 4);
    }
    EXPECT_EQ(LastError(), kErrorEnded);
    ASSERT_EQ(all.size(), static_cast<size_t>(length * 2));
    const Signal ramp = Ramp(length);
    for (int64_t i = 0; i < length; ++i) {
        ASSERT_EQ(all[i * 2], ramp(i, 0)) << i;
        ASSERT_EQ(all[i * 2 + 1], ramp(i, 1)) << i;
    }
    EXPECT_EQ(ChannelGetPosition(decode), length * 8);
    EXPECT_EQ(ChannelIsActive(decode), kActiveStopped);

    // Back to a frame: the samples from there on, exactly.
    ASSERT_TRUE(ChannelSetPosition(decode, 5000 * 8));
    // Three frames are 24 bytes; buffer[5] is the right channel of the third frame, source frame
    // 5002.
    EXPECT_EQ(ChannelGetPosition(decode), 5000 * 8);
    ASSERT_EQ(ChannelGetData(decode, buffer.data(), 8 * 3), 24);
    EXPECT_EQ(buffer[0], ramp(5000, 0));
    EXPECT_EQ(buffer[5], ramp(5002, 1));
    // One frame past the end is rejected with kErrorPosition rather than clamped.
    EXPECT_FALSE(ChannelSetPosition(decode, (length + 1) * 8));
    EXPECT_EQ(LastError(), kErrorPosition);
}

TEST_F(ChannelTest, PlayedSoundIsTheSourceAndPositionIsWhatWasHeard) {
    const int64_t length = 2 * kRate;
    const Handle stream = MakeStream(length, 2, Ramp(length));
    ASSERT_TRUE(ChannelPlay(stream, false));
    // Position counts what the output has mixed, not what the stream decoded ahead of it.
    EXPECT_EQ(ChannelGetPosition(stream), 0);  // decoding ran ahead; nothing heard yet

    const std::vector<float> out = Render(kRate / 2);
    const Signal ramp = Ramp(length);
    for (int64_t i = 0; i < kRate / 2; i += 997) {
        ASSERT_EQ(out[i * 2], ramp(i, 0)) << i;
        ASSERT_EQ(out[i * 2 + 1], ramp(i, 1)) << i;
    }
    // Half a second of stereo output: kRate / 2 frames × 8 bytes.
    EXPECT_EQ(ChannelGetPosition(stream), kRate / 2 * FrameBytes(2));

    ASSERT_TRUE(
        ChannelSetPosition(stream, ChannelSeconds2Bytes(stream, 1.5), kPosByte | kPosFlush));
    EXPECT_DOUBLE_EQ(Seconds(stream, ChannelGetPosition(stream)), 1.5);
    const std::vector<float> after = Render(kRate / 4);
    // The first 5 ms cross over from what was playing; then the new place plays exactly.
    const int64_t seam = kRate / 200 + 1;  // 220.5 frames, rounded
    EXPECT_NE(after[0], ramp(kRate * 3 / 2, 0));
    EXPECT_EQ(after[seam * 2], ramp(kRate * 3 / 2 + seam, 0));
    // 1.5 s plus the quarter second just rendered.
    EXPECT_DOUBLE_EQ(Seconds(stream, ChannelGetPosition(stream)), 1.75);

    // Pause keeps everything; stop keeps the position.
    ASSERT_TRUE(ChannelPause(stream));
    EXPECT_EQ(ChannelIsActive(stream), kActivePaused);
    EXPECT_FALSE(ChannelPause(stream));
    EXPECT_EQ(LastError(), kErrorAlready);
    // LastSounding of -1 means no non-zero sample at all, so a paused channel adds silence.
    EXPECT_EQ(LastSounding(Render(1000)), -1);
    EXPECT_DOUBLE_EQ(Seconds(stream, ChannelGetPosition(stream)), 1.75);
    ASSERT_TRUE(ChannelPlay(stream, false));
    // Resuming after a pause has no crossover: the first frame is exactly where it stopped.
    EXPECT_EQ(Render(1)[0], ramp(kRate * 7 / 4, 0));
    ASSERT_TRUE(ChannelStop(stream));
    EXPECT_EQ(ChannelIsActive(stream), kActiveStopped);
    // Stop keeps the position, which is one frame past 1.75 s because one frame was rendered after
    // resuming.
    EXPECT_EQ(ChannelGetPosition(stream), (kRate * 7 / 4 + 1) * FrameBytes(2));
    ASSERT_TRUE(ChannelPlay(stream, false));
    EXPECT_EQ(Render(1)[0], ramp(kRate * 7 / 4 + 1, 0));
    // Playing with restart set returns to frame 0 through the same 221-frame crossover as a seek.
    ASSERT_TRUE(ChannelPlay(stream, true));  // restart, crossing over like a seek
    EXPECT_EQ(Render(seam + 1)[seam * 2], ramp(seam, 0));
}

TEST_F(ChannelTest, SampleRateAttributeChangesHowLongTheStreamPlays) {
    struct Case {
        float rate;
        int64_t expected_frames;  // output frames of one second of source
    };
    // One second of source at a rate attribute of r lasts kRate × kRate / r output frames: 66150
    // gives 29400, and 22050 gives 88200.
    for (const Case& c : {Case{44100, 44100}, Case{66150, 29400}, Case{22050, 88200}}) {
        const Handle stream = MakeStream(kRate, 1, Constant(0.5f));
        ASSERT_TRUE(ChannelSetAttribute(stream, kAttribFreq, c.rate));
        float rate = 0;
        ASSERT_TRUE(ChannelGetAttribute(stream, kAttribFreq, &rate));
        EXPECT_EQ(rate, c.rate);
        ASSERT_TRUE(ChannelPlay(stream, false));
        const std::vector<float> out = Render(c.expected_frames + 1000);
        EXPECT_EQ(LastSounding(out) + 1, c.expected_frames) << c.rate;
        // Index 2 × 100 + 1 is the right channel of frame 100, filled from the single source
        // channel.
        EXPECT_EQ(out[2 * 100 + 1], 0.5f) << "mono is heard on both sides";
        EXPECT_EQ(ChannelIsActive(stream), kActiveStopped);
        EXPECT_EQ(ChannelGetPosition(stream), ChannelGetLength(stream));
        StreamFree(stream);
    }
    const Handle stream = MakeStream(kRate, 1, Constant(0.5f));
    // 5 Hz is outside the accepted range and fails with kErrorIllegalParam.
    EXPECT_FALSE(ChannelSetAttribute(stream, kAttribFreq, 5));
    EXPECT_EQ(LastError(), kErrorIllegalParam);
}

TEST_F(ChannelTest, ResamplingAtTheDeviceRateOffAFrameStaysCloseToTheSource) {
    // After a rate change the read position falls between frames (half way here); a slow ramp
    // is then interpolated to the middle of its frames, one frame further each time.
    const int64_t length = kRate;
    const Handle stream = MakeStream(length, 2, Ramp(length));
    // At 1.5 times the rate, 1001 output frames consume 1501.5 source frames, leaving the read
    // position half way between frames.
    ASSERT_TRUE(ChannelSetAttribute(stream, kAttribFreq, kRate * 1.5f));
    ASSERT_TRUE(ChannelPlay(stream, false));
    RenderNoSoundDevice(nullptr, 1001);  // source position 1501.5
    ASSERT_TRUE(ChannelSetAttribute(stream, kAttribFreq, kRate));
    RenderNoSoundDevice(nullptr, 1000);  // the step glides from 1.5 to 1 over 5 ms
    const std::vector<float> out = Render(1000);
    // The left ramp value times length is read back as a source frame position, and its fraction
    // must be one half.
    const double at = out[0] * static_cast<double>(length);
    EXPECT_NEAR(at - std::floor(at), 0.5, 1e-3);
    const Signal ramp = Ramp(length);
    const auto first = static_cast<int64_t>(at);
    for (int64_t i = 0; i < 1000; ++i)
        ASSERT_NEAR(out[i * 2], (ramp(first + i, 0) + ramp(first + 1 + i, 0)) / 2, 1e-6) << i;
}

TEST_F(ChannelTest, VolumeAttributeAndVolumeEffectScaleTheOutput) {
    struct Case {
        const char* name;
        float volume;
        bool log_curve;
        float fx_gain;  // < 0: no volume effect
        float expected_gain;
    };
    // "both" shows that the attribute and the effect multiply (0.5 × 0.5 = 0.25). With the log
    // curve, 0.5 maps to 10^-2.5 while 1.0 stays at unity.
    const Case cases[] = {
        {"unity", 1.0f, false, -1, 1.0f},
        {"half", 0.5f, false, -1, 0.5f},
        {"silent", 0.0f, false, -1, 0.0f},
        {"log curve half", 0.5f, true, -1, std::pow(10.0f, -2.5f)},
        {"log curve full", 1.0f, true, -1, 1.0f},
        {"effect quarter", 1.0f, false, 0.25f, 0.25f},
        {"both", 0.5f, false, 0.5f, 0.25f},
    };
    for (const Case& c : cases) {
        // The setting is global, so each case sets it again instead of relying on the one before.
        SetConfig(kConfigCurveVolume, c.log_curve ? 1 : 0);
        const Handle stream = MakeStream(kRate, 2, Constant(0.8f));
        ASSERT_TRUE(ChannelSetAttribute(stream, kAttribVolume, c.volume)) << c.name;
        if (c.fx_gain >= 0) {
            const Handle fx = ChannelSetFx(stream, kFxVolume, 0);
            ASSERT_NE(fx, 0u) << c.name;
            VolumeFxParams params{c.fx_gain, c.fx_gain, 0, 0};
            ASSERT_TRUE(FxSetParameters(fx, &params)) << c.name;
            VolumeFxParams back;
            ASSERT_TRUE(FxGetParameters(fx, &back));
            EXPECT_EQ(back.target, c.fx_gain);
        }
        ASSERT_TRUE(ChannelPlay(stream, false));
        const std::vector<float> out = Render(1000);
        // out[1999] is the right channel of the last of 1000 stereo frames; the gain is flat from
        // the first frame on.
        EXPECT_NEAR(out[0], 0.8f * c.expected_gain, 1e-6) << c.name;
        EXPECT_NEAR(out[1999], 0.8f * c.expected_gain, 1e-6) << c.name;
        StreamFree(stream);
    }
}

TEST_F(ChannelTest, VolumeEffectRampsLinearly) {
    const Handle stream = MakeStream(kRate, 1, Constant(1.0f), kStreamDecode | kSampleFloat);
    const Handle fx = ChannelSetFx(stream, kFxVolume, 0);
    // Gain falls 0.01 per frame: frame 49 is half way and frame 99 reaches 0, after which it stays
    // at the target.
    VolumeFxParams params{0.0f, 1.0f, 100.0f / kRate, 0};  // 100 frames from 1 to 0
    ASSERT_TRUE(FxSetParameters(fx, &params));
    std::vector<float> data(200);
    // 200 mono floats are 800 bytes, all returned in one call.
    ASSERT_EQ(ChannelGetData(stream, data.data(), 200 * 4), 800);
    EXPECT_NEAR(data[49], 0.5f, 1e-5);
    EXPECT_NEAR(data[99], 0.0f, 1e-5);
    EXPECT_EQ(data[150], 0.0f);
    // A negative target is refused with kErrorIllegalParam, and the effect keeps its old
    // parameters.
    VolumeFxParams bad{-1, 1, 0, 0};
    EXPECT_FALSE(FxSetParameters(fx, &bad));
    EXPECT_EQ(LastError(), kErrorIllegalParam);
    ASSERT_TRUE(ChannelRemoveFx(stream, fx));
    EXPECT_FALSE(ChannelRemoveFx(stream, fx));
    EXPECT_EQ(LastError(), kErrorHandle);
    // With the effect removed, the next sample is back at full gain.
    ASSERT_EQ(ChannelGetData(stream, data.data(), 4), 4);
    EXPECT_EQ(data[0], 1.0f);
}

// Records which DSP ran first. The mutex guards the list across calls, and the cap of eight stops
// it from growing with every block; only the first two entries are checked.
struct Markers {
    std::mutex lock;
    std::vector<std::string> calls;
    void Add(const std::string& name) {
        std::lock_guard guard(lock);
        if (calls.size() < 8) calls.push_back(name);
    }
};

// Priority 10 runs before 5: 0.1 × 2 + 0.1 = 0.3, and volume 0.5 then gives 0.15.
TEST_F(ChannelTest, DspsRunByPriorityHighestFirstBeforeVolume) {
    Markers markers;
    const Handle stream = MakeStream(kRate, 2, Constant(0.1f));
    // Doubling first then adding gives 0.3; the other order would give 0.4.
    const Handle add = ChannelSetDsp(
        stream,
        [](Handle, Handle, float* buffer, uint32_t bytes, void* user) {
            static_cast<Markers*>(user)->Add("add");
            for (uint32_t i = 0; i < bytes / 4; ++i) buffer[i] += 0.1f;
        },
        &markers, 5);
    const Handle twice = ChannelSetDsp(
        stream,
        [](Handle, Handle, float* buffer, uint32_t bytes, void* user) {
            static_cast<Markers*>(user)->Add("double");
            for (uint32_t i = 0; i < bytes / 4; ++i) buffer[i] *= 2;
        },
        &markers, 10);
    ASSERT_NE(add, 0u);
    ASSERT_NE(twice, 0u);
    ASSERT_TRUE(ChannelSetAttribute(stream, kAttribVolume, 0.5f));
    ASSERT_TRUE(ChannelPlay(stream, false));
    const std::vector<float> out = Render(100);
    EXPECT_NEAR(out[0], 0.15f, 1e-6);
    ASSERT_GE(markers.calls.size(), 2u);
    EXPECT_EQ(markers.calls[0], "double");
    EXPECT_EQ(markers.calls[1], "add");

    // Effect and DSP handles are separate, so removing a DSP as an effect fails with kErrorHandle.
    EXPECT_FALSE(ChannelRemoveFx(stream, add));  // a DSP is not an effect
    EXPECT_EQ(LastError(), kErrorHandle);
    ASSERT_TRUE(ChannelRemoveDsp(stream, twice));
    ASSERT_TRUE(ChannelSetPosition(stream, 0));  // drop what was processed already
    // Only the adding DSP is left: (0.1 + 0.1) × 0.5 = 0.1, checked at the last frame of 10 ms,
    // past the 5 ms crossover.
    EXPECT_NEAR(Render(kRate / 100)[2 * (kRate / 100 - 1)], 0.1f, 1e-6);  // past the seam
}

TEST_F(ChannelTest, RegisteredEffectTypesCanBeSetOnChannels) {
    // A type id of the test's own, registered below with a factory.
    constexpr uint32_t kInvert = 0x7001;
    struct Invert final : FxUnit {
        float sign = -1;
        bool SetParameters(const void* p) override {
            sign = *static_cast<const float*>(p);
            return true;
        }
        void GetParameters(void* p) const override { *static_cast<float*>(p) = sign; }
        void Process(float* s, int64_t frames, int channels) override {
            for (int64_t i = 0; i < frames * channels; ++i) s[i] *= sign;
        }
    };
    // The factory can refuse a channel by returning null, and ChannelSetFx then returns 0, as it
    // does for the mono stream.
    RegisterFxType(kInvert, [](const FxContext& context) -> std::unique_ptr<FxUnit> {
        if (context.channels != 2) return nullptr;
        return std::make_unique<Invert>();
    });
    const Handle stream = MakeStream(kRate, 2, Constant(0.3f));
    ASSERT_NE(ChannelSetFx(stream, kInvert, 0), 0u);
    ASSERT_TRUE(ChannelPlay(stream, false));
    EXPECT_NEAR(Render(10)[0], -0.3f, 1e-6);
    const Handle mono = MakeStream(kRate, 1, Constant(0.3f));
    EXPECT_EQ(ChannelSetFx(mono, kInvert, 0), 0u);
}

// 0.7 + 0.2 = 0.9 is passed through; adding 0.5 gives 1.4, which the mixer clips to 1.0.
TEST_F(ChannelTest, StreamsMixAndClip) {
    const Handle a = MakeStream(kRate, 2, Constant(0.7f));
    const Handle b = MakeStream(kRate, 2, Constant(0.2f));
    const Handle c = MakeStream(kRate, 2, Constant(0.5f));
    ASSERT_TRUE(ChannelPlay(a, false));
    ASSERT_TRUE(ChannelPlay(b, false));
    EXPECT_NEAR(Render(10)[0], 0.9f, 1e-6);
    ASSERT_TRUE(ChannelPlay(c, false));
    EXPECT_EQ(Render(10)[0], 1.0f);
}

TEST_F(ChannelTest, BytesAndSecondsConvertByTheChannelFormat) {
    // The rate argument of 48000 sets the channel format that the conversions use, while the
    // length is still counted in kRate source frames.
    const Handle stream = MakeStream(kRate, 2, Constant(0), kSampleFloat, 48000);
    EXPECT_EQ(ChannelSeconds2Bytes(stream, 1.0), 48000 * 8);
    EXPECT_DOUBLE_EQ(ChannelBytes2Seconds(stream, 24000 * 8), 0.5);
    EXPECT_EQ(ChannelGetLength(stream), kRate * 8);
    float buffer = 0;
    ASSERT_TRUE(ChannelGetAttribute(stream, kAttribBuffer, &buffer));
    // The buffer attribute reads back as 0.5 s by default and accepts 1.0.
    EXPECT_FLOAT_EQ(buffer, 0.5f);
    ASSERT_TRUE(ChannelSetAttribute(stream, kAttribBuffer, 1.0f));
}

// A 16-bit stereo WAV whose left channel counts up and right channel holds a constant.
std::string TinyWav(int frames) {
    std::string data;
    auto put16 = [&](int v) {
        data.push_back(static_cast<char>(v & 0xff));
        data.push_back(static_cast<char>((v >> 8) & 0xff));
    };
    auto put32 = [&](uint32_t v) {
        put16(static_cast<int>(v & 0xffff));
        put16(static_cast<int>(v >> 16));
    };
    data += "RIFF";
    // The RIFF size counts the bytes after this field: 4 for "WAVE", 24 for the fmt chunk, 8 for
    // the data header, then the samples.
    put32(36 + frames * 4);
    data += "WAVEfmt ";
    put32(16);
    put16(1);  // PCM
    put16(2);
    put32(kRate);
    // The byte rate is kRate × 4 and the block align is 4, because each stereo 16-bit frame is 4
    // bytes.
    put32(kRate * 4);
    put16(4);
    put16(16);
    data += "data";
    put32(frames * 4);
    for (int i = 0; i < frames; ++i) {
        // The left sample runs from 1 to 1000 and is never zero, so every frame sounds; the right
        // sample 16384 is half of full scale, or 0.5.
        put16(i % 1000 + 1);
        put16(16384);
    }
    return data;
}

TEST_F(ChannelTest, AWavFilePlaysThroughTheFileStream) {
    lumen::testing::TempFolder folder;
    const std::filesystem::path path = folder / "tiny.wav";
    lumen::testing::WriteFile(path, TinyWav(22050));
    const Handle stream = CreateFileStream(path, kSampleFloat | kUnicode);
    ASSERT_NE(stream, 0u) << LastError();
    EXPECT_EQ(ChannelGetLength(stream), 22050 * 8);
    ChannelInfo info;
    ASSERT_TRUE(ChannelGetInfo(stream, &info));
    // The low byte of the original resolution holds the source bit depth, 16 here.
    EXPECT_EQ(info.original_resolution & 0xff, 16u);
    ASSERT_TRUE(ChannelPlay(stream, false));
    const std::vector<float> out = Render(30000);
    // 22050 frames play, so the last non-silent frame is 22049 and the rest of the 30000 are
    // silent.
    EXPECT_EQ(LastSounding(out), 22049);
    EXPECT_FLOAT_EQ(out[0], 1 / 32768.0f);
    // Frame 999 holds 999 % 1000 + 1 = 1000 on the left.
    EXPECT_FLOAT_EQ(out[2 * 999], 1000 / 32768.0f);
    EXPECT_FLOAT_EQ(out[2 * 5000 + 1], 0.5f);

    EXPECT_EQ(CreateFileStream(folder / "missing.wav", kStreamDecode | kSampleFloat), 0u);
    EXPECT_EQ(LastError(), kErrorFileOpen);
}

// A real output plays each mixed block over the block's length: the position counts only what
// has played by the device's clock, so it never runs up to a block ahead of the sound.
int64_t device_clock_ns = 0;
// Reads the global clock that each test sets by hand to simulate how far the device has played.
int64_t DeviceClock() {
    return device_clock_ns;
}

// The fixture installs the clock before the base SetUp and removes it after the base TearDown, so
// the engine never keeps a dangling clock.
class PlayoutChannelTest : public ManualOutputTest {
protected:
    void SetUp() override {
        device_clock_ns = 0;
        SetNoSoundPlayoutClock(&DeviceClock);
        ManualOutputTest::SetUp();
    }
    void TearDown() override {
        ManualOutputTest::TearDown();
        SetNoSoundPlayoutClock(nullptr);
    }
};

TEST_F(PlayoutChannelTest, PositionLeavesOutWhatTheDeviceHasNotPlayedYet) {
    constexpr int64_t kBlock = 512;  // RenderNoSoundDevice mixes in blocks of this size
    // One 512-frame block at kRate, in nanoseconds.
    const double block_ns = kBlock * 1e9 / kRate;
    for (const float speed : {1.0f, 2.0f}) {
        const Handle stream = MakeStream(4 * kRate, 2, Ramp(4 * kRate));
        ASSERT_TRUE(ChannelSetAttribute(stream, kAttribFreq, kRate * speed));
        ASSERT_TRUE(ChannelPlay(stream, false));
        const auto at_block = [&](double blocks) {
            device_clock_ns = static_cast<int64_t>(std::llround(blocks * block_ns));
        };
        const auto heard_blocks = [&] {
            // The position in source frames divided by the source consumed per block: at speed 2,
            // each output block uses 1024 source frames.
            return static_cast<double>(ChannelGetPosition(stream)) / FrameBytes(2) /
                   (kBlock * speed);
        };
        at_block(0);
        Render(kBlock);
        // Blocks played by the device clock -> blocks heard (one mixed so far).
        for (const auto& [played, heard] :
             {std::pair{0.0, 0.0}, {0.25, 0.25}, {0.5, 0.5}, {1.0, 1.0}, {3.0, 1.0}}) {
            at_block(played);
            EXPECT_NEAR(heard_blocks(), heard, 0.01) << speed << " at " << played;
        }
        at_block(1);
        Render(kBlock);
        at_block(1.5);
        EXPECT_NEAR(heard_blocks(), 1.5, 0.01) << speed;

        // Paused, the block the device holds still plays out; after it, all of it was heard.
        ASSERT_TRUE(ChannelPause(stream));
        // Pausing does not pull the position back or forward; it is still 1.5 blocks.
        EXPECT_NEAR(heard_blocks(), 1.5, 0.01) << speed;
        at_block(2);
        Render(kBlock);
        // The block the device held plays out by the clock, so the position reaches 2 with no
        // further block mixed.
        EXPECT_NEAR(heard_blocks(), 2.0, 0.01) << speed;

        // A seek starts afresh: nothing of the new place is mixed yet.
        ASSERT_TRUE(ChannelSetPosition(stream, ChannelSeconds2Bytes(stream, 1.0)));
        // The seek sets the position directly, without waiting for the device clock.
        EXPECT_DOUBLE_EQ(Seconds(stream, ChannelGetPosition(stream)), 1.0) << speed;
        StreamFree(stream);
    }
}

}  // namespace
}  // namespace lumen::audio::testing
