#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/audio_error.h"
#include "decoding_test_util.h"
#include "support/temp_folder.h"

namespace lumen::audio {
namespace {
using testing::DecodeAll;
using testing::Expected;
using testing::OpenFixture;

struct FormatCase {
    const char* file;
    int rate;
    int channels;
    int64_t frames;        // decoded frame count
    int64_t length_slack;  // |LengthFrames() at open - frames| allowed (0 = exact)
    int bits;              // original resolution, 0 for lossy
    bool original_float;
    int lag;         // decoded[i + lag] matches the signal at i (codec delay not removed)
    double max_rms;  // RMS error against the analytic signal
    bool variable;
};

// Counts and delays measured with FFmpeg 5.1: gapless where the container says how (LAME tag,
// Ogg granules, MP4 edit list); MP2 and ADTS AAC keep their decoder/encoder delay; FFmpeg's WMA
// round trip loses its first 2048 samples.
const FormatCase kFormats[] = {
    {"master.wav", 44100, 2, 110250, 0, 16, false, 0, 2e-5, false},
    {"tagged.wav", 44100, 2, 110250, 0, 16, false, 0, 2e-5, false},
    {"wav24.wav", 44100, 2, 110250, 0, 24, false, 0, 1e-6, false},
    {"wavf32.wav", 44100, 2, 110250, 0, 32, true, 0, 1e-6, false},
    {"aiff.aiff", 44100, 2, 110250, 0, 16, false, 0, 2e-5, false},
    {"flac.flac", 44100, 2, 110250, 0, 16, false, 0, 2e-5, true},
    {"mono22.flac", 22050, 1, 55125, 0, 16, false, 0, 2e-5, true},
    {"alac.m4a", 44100, 2, 110250, 0, 16, false, 0, 2e-5, true},
    {"wavpack.wv", 44100, 2, 110250, 0, 16, false, 0, 2e-5, true},
    {"mp3cbr.mp3", 44100, 2, 110250, 0, 0, false, 0, 0.03, false},
    {"mp3vbr.mp3", 44100, 2, 110250, 0, 0, false, 0, 0.03, true},
    {"mono22.mp3", 22050, 1, 55125, 0, 0, false, 0, 0.03, false},
    {"vorbis.ogg", 44100, 2, 110250, 0, 0, false, 0, 0.01, true},
    {"opus.opus", 48000, 2, 120000, 0, 0, false, 0, 0.01, true},
    {"aac.m4a", 44100, 2, 110250, 0, 0, false, 0, 0.02, false},
    {"mp2.mp2", 44100, 2, 110592, 0, 0, false, 481, 0.02, false},
    {"adts.aac", 44100, 2, 111616, 64, 0, false, 1024, 0.02, false},
    {"wma.wma", 44100, 2, 108544, 2048, 0, false, -2048, 0.04, false},
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.file;
}

class DecodeFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DecodeFormatTest, CountFormatAndContent) {
    const FormatCase& c = GetParam();
    int error = -1;
    auto source = OpenFixture(c.file, &error);
    ASSERT_TRUE(source) << "error " << error;
    EXPECT_EQ(error, kOk);
    const SourceFormat f = source->Format();
    EXPECT_EQ(f.sample_rate, c.rate);
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.original_bits, c.bits);
    EXPECT_EQ(f.original_float, c.original_float);
    EXPECT_EQ(source->IsVariableBitrate(), c.variable);
    EXPECT_GT(source->BitrateKbps(), 0);
    EXPECT_LE(std::llabs(source->LengthFrames() - c.frames), c.length_slack)
        << "length at open " << source->LengthFrames();
    EXPECT_EQ(source->PositionFrames(), 0);

    const std::vector<float> all = DecodeAll(*source, 777);
    const int64_t frames = static_cast<int64_t>(all.size()) / c.channels;
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(source->PositionFrames(), frames);
    EXPECT_EQ(source->LengthFrames(), frames);  // exact once the end was reached
    float more[8];
    EXPECT_EQ(source->Read(more, 1), 0);

    double error_sum = 0;
    int64_t compared = 0;
    for (int64_t i = 0; i < frames; ++i) {
        const int64_t at = i - c.lag;  // signal frame this decoded frame carries
        if (at < 0 || at >= int64_t{110250} * c.rate / 44100) continue;
        for (int ch = 0; ch < c.channels; ++ch) {
            const double d = all[i * c.channels + ch] - Expected(ch, at, c.rate);
            error_sum += d * d;
            ++compared;
        }
    }
    ASSERT_GT(compared, frames / 2);
    EXPECT_LT(std::sqrt(error_sum / compared), c.max_rms);
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodeFormatTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

// Lossless files decode to exactly the samples of the 16-bit master.
TEST(Decoding, LosslessFormatsAreBitExact) {
    auto master = OpenFixture("master.wav");
    ASSERT_TRUE(master);
    const auto reference = DecodeAll(*master);
    for (const char* file : {"flac.flac", "alac.m4a", "wavpack.wv", "aiff.aiff", "tagged.wav"}) {
        auto source = OpenFixture(file);
        ASSERT_TRUE(source) << file;
        EXPECT_TRUE(DecodeAll(*source) == reference) << file;
    }
}

// DSD: 0.5 s of DSD64 (a 1 kHz sine at half scale left, 500 Hz at a quarter right) comes out
// as float PCM at 1/8 of the DSD rate; the count is the header's, not the padded blocks'.
// DSD64 decodes at 352.8 kHz, beyond what the tempo engines take: it comes out at 176.4 kHz.
TEST(Decoding, DsfDecodesToPcm) {
    auto source = OpenFixture("dsd.dsf");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Format().sample_rate, 176400);
    EXPECT_EQ(source->Format().channels, 2);
    EXPECT_EQ(source->LengthFrames(), 88200);
    const auto all = DecodeAll(*source);
    ASSERT_EQ(all.size(), 88200u * 2);
    // Amplitude of each tone by correlation over whole periods after the filter settles.
    for (int ch = 0; ch < 2; ++ch) {
        const double freq = ch == 0 ? 1000 : 500;
        double s = 0, c = 0;
        const int64_t first = 1764, count = 70560;  // 10 ms in, 0.4 s
        for (int64_t i = first; i < first + count; ++i) {
            const double phase = 2 * M_PI * freq * i / 176400;
            s += all[i * 2 + ch] * std::sin(phase);
            c += all[i * 2 + ch] * std::cos(phase);
        }
        const double amplitude = 2 * std::hypot(s, c) / count;
        EXPECT_NEAR(amplitude, ch == 0 ? 0.5 : 0.25, 0.1) << "channel " << ch;
    }
}

TEST(Decoding, ErrorCodes) {
    struct Case {
        const char* file;
        int error;
    };
    for (const Case c :
         {Case{"does-not-exist.mp3", kErrorFileOpen}, Case{"garbage.mp3", kErrorFileForm},
          Case{"empty.mp3", kErrorFileForm}, Case{"nodecoder.nut", kErrorCodec}}) {
        int error = -1;
        EXPECT_EQ(OpenFixture(c.file, &error), nullptr) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
    }
    int error = -1;
    EXPECT_EQ(OpenFileSource(LUMEN_AUDIO_FIXTURE_DIR, error), nullptr);  // a folder
    EXPECT_EQ(error, kErrorFileOpen);

    lumen::testing::TempFolder folder;
    lumen::testing::WriteFile(folder / "locked.wav",
                              lumen::testing::ReadFile(testing::Fixture("master.wav")));
    std::filesystem::permissions(folder / "locked.wav", std::filesystem::perms::none);
    if (geteuid() != 0) {  // root reads anything
        EXPECT_EQ(OpenFileSource(folder / "locked.wav", error), nullptr);
        EXPECT_EQ(error, kErrorFileOpen);
    }
}

// A file cut short plays what is there and then ends; reading on stays at the end.
TEST(Decoding, TruncatedFilesEndCleanly) {
    for (const char* file : {"truncated.flac", "truncated.mp3"}) {
        auto source = OpenFixture(file);
        ASSERT_TRUE(source) << file;
        const auto all = DecodeAll(*source);
        const int64_t frames = static_cast<int64_t>(all.size()) / 2;
        EXPECT_GT(frames, 20000) << file;
        EXPECT_LT(frames, 110250) << file;
        float more[2];
        EXPECT_EQ(source->Read(more, 1), 0) << file;
        EXPECT_EQ(source->Read(more, 1), 0) << file;
        EXPECT_EQ(source->PositionFrames(), frames);
        EXPECT_EQ(source->LengthFrames(), frames);
        // What was decoded is the start of the signal.
        double worst = 0;
        for (int64_t i = 0; i < frames; ++i) {
            worst = std::max(worst, std::abs(all[i * 2] - Expected(0, i, 44100)));
        }
        EXPECT_LT(worst, 0.1) << file;
    }
}

// Damage in the middle costs the damaged packets only (a whole page for Ogg, whose pages
// carry a checksum): decoding goes on to the end.
TEST(Decoding, CorruptPacketsAreSkipped) {
    lumen::testing::TempFolder folder;
    for (const char* file : {"mp3cbr.mp3", "flac.flac", "vorbis.ogg"}) {
        std::string bytes = lumen::testing::ReadFile(testing::Fixture(file));
        for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 600; ++i) bytes[i] = '\x55';
        lumen::testing::WriteFile(folder / file, bytes);
        int error = -1;
        auto source = OpenFileSource(folder / file, error);
        ASSERT_TRUE(source) << file;
        const int64_t frames = static_cast<int64_t>(DecodeAll(*source).size()) / 2;
        EXPECT_GT(frames, 110250 * 55 / 100) << file;  // went on past the damage
        EXPECT_LE(frames, 110250) << file;
    }
}

}  // namespace
}  // namespace lumen::audio
