// Encoders: each format writes a file that FFmpeg decodes back to the length recorded; the
// sound is taken after the DSP chain; a WAV recording cut by freeing its channel is complete;
// a missing encoder or an unwritable path fails with its code and leaves no file.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/audio_library.h"
#include "audio/encoder_ffmpeg.h"
#include "audio/file_source.h"
#include "engine_test_util.h"
#include "sound_measure.h"
#include "support/temp_folder.h"

namespace lumen::audio::testing {
namespace {

// Every decode-back check in the first test compares with this length, so a tolerance of 0 there
// means exactly 2 × kRate frames.
constexpr int64_t kFrames = 2 * kRate;  // 2 s of stereo sine

// Each test writes its files into its own temporary folder, folder_.
class EncoderTest : public ManualOutputTest {
protected:
    // Decodes `path` back: frames, and the peak of the left channel.
    static int64_t DecodedFrames(const std::filesystem::path& path, float* peak = nullptr) {
        int error = 0;
        std::unique_ptr<SampleSource> source = OpenFileSource(path, error);
        EXPECT_NE(source, nullptr) << path << " error " << error;
        // A failed open is recorded by the EXPECT above and returns -1, so a length check against
        // kFrames then fails instead of reading a null source.
        if (!source) return -1;
        std::vector<float> buffer(4096 * static_cast<size_t>(source->Format().channels));
        int64_t total = 0;
        float p = 0;
        for (int64_t n; (n = source->Read(buffer.data(), 4096)) > 0;) {
            // Only sample i × channels, the first channel of each frame, feeds the peak.
            for (int64_t i = 0; i < n; ++i)
                p = std::max(p, std::abs(buffer[i * source->Format().channels]));
            total += n;
        }
        if (peak != nullptr) *peak = p;
        return total;
    }
    // Pulls the whole of a decode stream through its DSP chain (and so its encoders).
    static void Drain(Handle stream) {
        std::vector<float> buffer(4096 * 2);
        // 4096 × 8 bytes is the whole buffer: 4096 stereo frames of 4-byte floats, the same as
        // 4096 × 2 floats. The loop ends on 0 or a negative return.
        while (ChannelGetData(stream, buffer.data(), 4096 * 8) > 0) {
        }
    }

    lumen::testing::TempFolder folder_;
};

TEST_F(EncoderTest, EveryFormatDecodesBackToTheRecordedLength) {
    struct Case {
        const char* name;
        // Each case starts its own encoder on the given channel and path. The tolerance is the
        // allowed difference in decoded frames.
        std::function<Handle(Handle, const std::filesystem::path&)> start;
        int64_t tolerance;
    };
    const std::vector<Case> cases = {
        {"rec.wav",
         [](Handle c, const auto& p) {
             return EncodeStartWav(c, p, kEncodeFp16 | kEncodeAutoFree);
         },
         0},
        {"rec.mp3",
         [](Handle c, const auto& p) {
             return EncodeStartMp3(c, "--preset cbr 192", p, kEncodeAutoFree);
         },
         0},
        {"rec.ogg",
         [](Handle c, const auto& p) {
             return EncodeStartOgg(c, "--bitrate 160", p, kEncodeAutoFree);
         },
         0},
        {"rec.flac",
         [](Handle c, const auto& p) {
             return EncodeStartFlac(c, "", p, kEncodeAutoFree | kEncodeFp16);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A decode stream is pulled by Drain here instead of being rendered, so the encoders see
        // every frame in one pass.
        const Handle stream = MakeStream(kFrames, 2, Sine(1000), kStreamDecode | kSampleFloat);
        ASSERT_NE(stream, 0u);
        const Handle encoder = c.start(stream, folder_ / c.name);
        ASSERT_NE(encoder, 0u) << LastError();
        EXPECT_EQ(EncodeIsActive(encoder), kActivePlaying);
        Drain(stream);
        // The file is decoded only after this stop. EncodeIsActive still answers for the handle
        // afterwards, reporting stopped.
        ASSERT_TRUE(EncodeStop(encoder));
        EXPECT_EQ(EncodeIsActive(encoder), kActiveStopped);
        float peak = 0;
        EXPECT_NEAR(static_cast<double>(DecodedFrames(folder_ / c.name, &peak)),
                    static_cast<double>(kFrames), static_cast<double>(c.tolerance));
        // The ±0.05 margin around a peak of 0.5 leaves room for the lossy encoders.
        EXPECT_NEAR(peak, 0.5f, 0.05f);
        StreamFree(stream);
    }
}

// Halves the sound: the recording must hear it.
void Halve(Handle, Handle, float* buffer, uint32_t bytes, void*) {
    // The count is bytes / 4 because the buffer holds 4-byte floats for all channels interleaved.
    for (uint32_t i = 0; i < bytes / 4; ++i) buffer[i] *= 0.5f;
}

TEST_F(EncoderTest, PlayingChannelIsRecordedAfterItsDspAndTheFileSurvivesFreeingIt) {
    const Handle stream = MakeStream(10 * kRate, 2, Sine(440, 0.8f));
    ASSERT_NE(stream, 0u);
    // The DSP is set before the encoder starts. The expected peak of 0.4 is 0.8 × 0.5, which shows
    // the recording is taken after the halving.
    ASSERT_NE(ChannelSetDsp(stream, Halve, nullptr, 0), 0u);
    const auto path = folder_ / "cut.wav";
    const Handle encoder = EncodeStartWav(stream, path, kEncodeFp16 | kEncodeAutoFree);
    ASSERT_NE(encoder, 0u) << LastError();
    ASSERT_TRUE(ChannelPlay(stream, false));
    Render(kRate);  // a second heard (and the buffer ahead of it produced)
    // The channel is freed while its encoder is still running, and with kEncodeAutoFree the
    // recording ends with it.
    ASSERT_TRUE(StreamFree(stream));

    // Freed with the channel: the handle is gone and the file is complete.
    EXPECT_EQ(EncodeIsActive(encoder), kActiveStopped);
    // Asking about the freed encoder answers stopped and sets kErrorHandle.
    EXPECT_EQ(LastError(), kErrorHandle);
    const std::string bytes = lumen::testing::ReadFile(path);
    ASSERT_GT(bytes.size(), 44u);
    // Reads a little-endian 32-bit value, shifting in the bytes from at + 3 down to at.
    const auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    // In the 44-byte WAV header, offset 4 holds the RIFF size (file length − 8) and offset 40 the
    // data size (file length − 44). Both match, so the header was finished when the file was
    // closed.
    EXPECT_EQ(u32(4), bytes.size() - 8);
    EXPECT_EQ(u32(40), bytes.size() - 44);
    float peak = 0;
    const int64_t frames = DecodedFrames(path, &peak);
    // Four bytes per stereo frame means two bytes per sample in this file.
    EXPECT_EQ(frames * 4, static_cast<int64_t>(bytes.size() - 44));
    // At least the rendered second must be there.
    EXPECT_GE(frames, kRate);
    EXPECT_NEAR(peak, 0.4f, 0.02f);
}

TEST_F(EncoderTest, ARecordingHasTheSpeedAndPitchOfThePlaybackRate) {
    struct Case {
        float rate;
    };
    for (const Case& c : {Case{1.5f}, Case{0.8f}, Case{1.0f}}) {
        SCOPED_TRACE(c.rate);
        const Handle stream = MakeStream(kFrames, 2, Sine(1000));
        ASSERT_NE(stream, 0u);
        // Setting kAttribFreq to kRate × rate plays the 2 s sine in 2 / rate seconds with its
        // pitch scaled. For example, 1.5 gives about 1.333 s at 1500 Hz.
        ASSERT_TRUE(ChannelSetAttribute(stream, kAttribFreq, kRate * c.rate));
        const auto path = folder_ / "rate.wav";
        const Handle encoder = EncodeStartWav(stream, path, kEncodeAutoFree);
        ASSERT_NE(encoder, 0u) << LastError();
        ASSERT_TRUE(ChannelPlay(stream, false));
        // The 4 s limit is above the longest case, 2 / 0.8 = 2.5 s.
        RenderUntilStopped(stream, 4 * kRate);
        ASSERT_TRUE(EncodeStop(encoder));

        int error = 0;
        std::unique_ptr<SampleSource> source = OpenFileSource(path, error);
        ASSERT_NE(source, nullptr) << error;
        // The file keeps kRate, so the playback rate shows only in its length and pitch.
        EXPECT_EQ(source->Format().sample_rate, kRate);
        std::vector<float> recorded(static_cast<size_t>(source->LengthFrames()) * 2);
        ASSERT_EQ(source->Read(recorded.data(), source->LengthFrames()), source->LengthFrames());
        const double seconds = static_cast<double>(source->LengthFrames()) / kRate;
        const std::vector<double> left = Channel(recorded, 2, 0, kRate / 4, 16384);
        const double hz = PeakFrequency(left, 1000 * c.rate, 20, kRate);
        std::printf("[ figures  ] recorded at rate %.1f: %.4f s, %.2f Hz\n", c.rate, seconds, hz);
        // The allowed errors are 1% on length and 0.5% on pitch.
        EXPECT_NEAR(seconds, 2.0 / c.rate, 2.0 / c.rate * 0.01);
        EXPECT_NEAR(hz, 1000 * c.rate, 1000 * c.rate * 0.005);
        if (c.rate == 1.0f) {
            // At the channel's own rate the recording is the sound itself, sample for sample.
            EXPECT_EQ(source->LengthFrames(), kFrames);
            // Index 2 × 1234 is the left sample of frame 1234, and it must equal the generator's
            // value exactly.
            EXPECT_EQ(recorded[2 * 1234], Sine(1000)(1234, 0));
        }
        StreamFree(stream);
        // Removing the file lets the next case write rate.wav afresh.
        std::filesystem::remove(path);
    }
}

TEST_F(EncoderTest, FailuresLeaveNoFile) {
    const Handle stream = MakeStream(kFrames, 2, Sine(1000), kStreamDecode);
    ASSERT_NE(stream, 0u);
    // Hiding the encoder makes the start fail with kErrorCodec. It is shown again straight away so
    // the later calls are not affected.
    HideEncoderForTesting("libmp3lame", true);
    EXPECT_EQ(EncodeStartMp3(stream, "--preset cbr 128", folder_ / "no.mp3", kEncodeAutoFree), 0u);
    EXPECT_EQ(LastError(), kErrorCodec);
    HideEncoderForTesting("libmp3lame", false);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "no.mp3"));

    // An unparseable bitrate option is rejected as an illegal parameter, and no file is left.
    EXPECT_EQ(EncodeStartOgg(stream, "--bitrate x", folder_ / "bad.ogg", 0), 0u);
    EXPECT_EQ(LastError(), kErrorIllegalParam);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "bad.ogg"));
    // A path inside a folder that does not exist fails with kErrorCreate.
    EXPECT_EQ(EncodeStartWav(stream, folder_ / "missing" / "x.wav", kEncodeFp16), 0u);
    EXPECT_EQ(LastError(), kErrorCreate);
    // stream + 1000 is used as a handle that names no channel.
    EXPECT_EQ(EncodeStartWav(stream + 1000, folder_ / "y.wav", kEncodeFp16), 0u);
    EXPECT_EQ(LastError(), kErrorHandle);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "y.wav"));

    // Stopping by channel stops its encoders; a second stop finds nothing.
    const Handle flac = EncodeStartFlac(stream, "", folder_ / "a.flac", kEncodeFp16);
    ASSERT_NE(flac, 0u) << LastError();
    EXPECT_TRUE(EncodeStop(stream));
    // The flac encoder was started without kEncodeAutoFree, yet stopping by channel still leaves
    // its handle invalid.
    EXPECT_FALSE(EncodeStop(flac));
    EXPECT_EQ(LastError(), kErrorHandle);
    StreamFree(stream);
}

}  // namespace
}  // namespace lumen::audio::testing
