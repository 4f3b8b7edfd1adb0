#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "decoding_test_util.h"

namespace lumen::audio {
namespace {
using testing::DecodeAll;
using testing::OpenFixture;

struct SeekCase {
    const char* file;
    double tolerance;  // largest sample difference from a straight decode (0 = bit-exact)
};

// Measured: every format below is bit-exact after a seek (Ogg by rewinding and skipping
// packets, Opus with a second of pre-roll, WMA snapped to its frame grid) except AAC, whose
// noise substitution draws different random numbers after a decoder flush, and MP2, whose
// synthesis rounding state restarts (one 16-bit step).
const SeekCase kSeekCases[] = {
    {"wav24.wav", 0},    {"wavf32.wav", 0}, {"aiff.aiff", 0},  {"flac.flac", 0},
    {"mono22.flac", 0},  {"alac.m4a", 0},   {"wavpack.wv", 0}, {"mp3cbr.mp3", 0},
    {"mp3vbr.mp3", 0},   {"mono22.mp3", 0}, {"mp2.mp2", 1e-4}, {"vorbis.ogg", 0},
    {"opus.opus", 0},    {"wma.wma", 0},    {"dsd.dsf", 0},    {"aac.m4a", 0.005},
    {"adts.aac", 0.005},
};

void PrintTo(const SeekCase& c, std::ostream* os) {
    *os << c.file;
}

class SeekTest : public ::testing::TestWithParam<SeekCase> {};

// Seeks forward, backward, to the start, into the last block and to the very end, all on one
// source that was first read to its end, and compares with the straight decode.
TEST_P(SeekTest, SamplesAfterSeekMatchStraightDecode) {
    const SeekCase& c = GetParam();
    auto source = OpenFixture(c.file);
    ASSERT_TRUE(source);
    const int ch = source->Format().channels;
    const std::vector<float> reference = DecodeAll(*source);
    const int64_t length = static_cast<int64_t>(reference.size()) / ch;
    ASSERT_EQ(source->LengthFrames(), length);

    std::vector<float> buffer(4096 * static_cast<size_t>(ch));
    for (const int64_t target :
         {length / 2 + 123, int64_t{1}, int64_t{0}, length - 700, int64_t{4410}, length / 5,
          length * 9 / 10, int64_t{20000}, length}) {
        ASSERT_TRUE(source->SeekFrame(target)) << target;
        EXPECT_EQ(source->PositionFrames(), target);
        const int64_t got = source->Read(buffer.data(), 4096);
        ASSERT_EQ(got, std::min<int64_t>(4096, length - target)) << target;
        EXPECT_EQ(source->PositionFrames(), target + got);
        double worst = 0;
        for (int64_t i = 0; i < got * ch; ++i) {
            worst = std::max<double>(worst, std::abs(buffer[i] - reference[target * ch + i]));
        }
        EXPECT_LE(worst, c.tolerance) << "after seeking to " << target;
    }
}

TEST_P(SeekTest, SeekPastTheEndChangesNothing) {
    auto source = OpenFixture(GetParam().file);
    ASSERT_TRUE(source);
    std::vector<float> buffer(1000 * static_cast<size_t>(source->Format().channels));
    ASSERT_EQ(source->Read(buffer.data(), 1000), 1000);
    EXPECT_FALSE(source->SeekFrame(source->LengthFrames() + 1));
    EXPECT_FALSE(source->SeekFrame(-1));
    EXPECT_EQ(source->PositionFrames(), 1000);
}

INSTANTIATE_TEST_SUITE_P(Formats, SeekTest, ::testing::ValuesIn(kSeekCases), [](const auto& info) {
    std::string name = info.param.file;
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
});

}  // namespace
}  // namespace lumen::audio
