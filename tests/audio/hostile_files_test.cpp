// Files made to break the player: each opens and plays, or fails with its error, within a
// bound and without a crash (the suite also runs under AddressSanitizer and UBSan).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_library.h"
#include "audio/midi_file.h"
#include "decoding_test_util.h"
#include "support/temp_folder.h"

namespace lumen::audio {
namespace {
using lumen::testing::ReadFile;
using lumen::testing::TempFolder;
using lumen::testing::WriteFile;
using testing::DecodeAll;
using testing::Fixture;
using testing::OpenFixture;

// ---- Rates above 192 kHz ----

struct RateCase {
    const char* file;
    int rate;  // what the source gives
};

class HighRateTest : public ::testing::TestWithParam<RateCase> {
protected:
    void SetUp() override { ASSERT_TRUE(InitOutput(0, 44100)); }
    void TearDown() override { FreeOutput(); }
};

// The source is resampled to a rate SoundTouch takes, so a tempo stream is made (where the
// library used to abort the program) and plays.
TEST_P(HighRateTest, PlaysThroughTheTempoStream) {
    const RateCase& c = GetParam();
    auto source = OpenFixture(c.file);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Format().sample_rate, c.rate);

    const Handle decode = CreateFileStream(Fixture(c.file), kStreamDecode | kSampleFloat);
    ASSERT_NE(decode, 0u) << LastError();
    const Handle tempo = CreateTempoStream(decode, kStreamDecode | kFxFreeSource);
    ASSERT_NE(tempo, 0u) << LastError();
    ASSERT_TRUE(ChannelSetAttribute(tempo, kAttribTempo, 50));
    std::vector<float> data(4096 * 2);
    int64_t pulled = 0;
    for (int32_t got; (got = ChannelGetData(tempo, data.data(), 4096 * 8 | kDataFloat)) > 0;)
        pulled += got / 8;
    EXPECT_GT(pulled, 0);
    StreamFree(tempo);
}

INSTANTIATE_TEST_SUITE_P(Files, HighRateTest,
                         ::testing::Values(RateCase{"hi352.flac", 176400},
                                           RateCase{"hi384.wav", 192000},
                                           RateCase{"hi768.wav", 192000},
                                           RateCase{"dsd.dsf", 176400}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (ch == '.') ch = '_';
                             return name;
                         });

// ---- MIDI ----

std::string Be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// A one-track standard MIDI file with `events` (delta times included) and end of track.
std::string MidiFile(const std::string& events, uint16_t division = 96) {
    std::string track = events + std::string("\x00\xFF\x2F\x00", 4);
    return std::string("MThd") + Be32(6) + std::string("\x00\x00\x00\x01", 4) +
           static_cast<char>(division >> 8) + static_cast<char>(division & 0xFF) + "MTrk" +
           Be32(static_cast<uint32_t>(track.size())) + track;
}

TEST(HostileMidiTest, ARiffChunkSizeNearFourGigabytesEndsTheWalk) {
    // 36 bytes: RIFF RMID whose first chunk claims 0xFFFFFFF8 bytes (the walk used to wrap
    // back onto itself in 32 bits and never end).
    std::string file = std::string("RIFF") + std::string("\x1C\x00\x00\x00", 4) + "RMID" + "LIST" +
                       std::string("\xF8\xFF\xFF\xFF", 4) + std::string(16, '\0');
    ASSERT_EQ(file.size(), 36u);
    MidiTiming timing;
    std::string smf;
    EXPECT_FALSE(timing.Parse(file, &smf));

    TempFolder folder;
    WriteFile(folder / "loop.rmi", file);
    int error = kOk;
    EXPECT_FALSE(OpenFileSource(folder / "loop.rmi", error));
    EXPECT_EQ(error, kErrorFileForm);
}

TEST(HostileMidiTest, ATempoOfZeroIsIgnored) {
    // Tempo 0 at tick 0, a note a beat later: timing stays that of the default 120 bpm.
    const std::string file = MidiFile(std::string("\x00\xFF\x51\x03\x00\x00\x00", 7) +
                                      std::string("\x60\x90\x3C\x40\x60\x80\x3C\x00", 8));
    MidiTiming timing;
    std::string smf;
    ASSERT_TRUE(timing.Parse(file, &smf));
    EXPECT_DOUBLE_EQ(timing.LengthSeconds(), 1.0);
    EXPECT_EQ(timing.TickAt(0.5), 96);
    EXPECT_TRUE(std::isfinite(timing.SecondsAt(1000000)));
}

TEST(HostileMidiTest, EventsDaysApartAreNoPlayableFile) {
    // The largest delta time at the slowest tempo (16.7 s a beat, one tick a beat).
    const std::string file = MidiFile(std::string("\x00\xFF\x51\x03\xFF\xFF\xFF", 7) +
                                          std::string("\xFF\xFF\xFF\x7F\x90\x3C\x40", 7),
                                      1);
    MidiTiming timing;
    std::string smf;
    EXPECT_FALSE(timing.Parse(file, &smf));
}

// ---- FLAC with 20 000 Vorbis comments ----

uint32_t Be24(const std::string& d, size_t at) {
    return uint32_t{static_cast<unsigned char>(d[at])} << 16 |
           uint32_t{static_cast<unsigned char>(d[at + 1])} << 8 |
           static_cast<unsigned char>(d[at + 2]);
}
std::string Le32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// `flac` with its comment block replaced by one of `count` comments.
std::string WithComments(const std::string& flac, int count) {
    std::string body = Le32(4) + "test" + Le32(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string comment = "COMMENT" + std::to_string(i) + "=value " + std::to_string(i);
        body += Le32(static_cast<uint32_t>(comment.size())) + comment;
    }
    std::string out = "fLaC";
    size_t at = 4;
    std::vector<std::pair<int, std::string>> blocks;
    while (true) {
        const int type = static_cast<unsigned char>(flac[at]) & 0x7F;
        const bool last = (static_cast<unsigned char>(flac[at]) & 0x80) != 0;
        const uint32_t length = Be24(flac, at + 1);
        if (type != 4) blocks.emplace_back(type, flac.substr(at + 4, length));
        at += 4 + length;
        if (last) break;
    }
    blocks.emplace_back(4, body);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto length = static_cast<uint32_t>(blocks[i].second.size());
        out += static_cast<char>(blocks[i].first | (i + 1 == blocks.size() ? 0x80 : 0));
        out += {static_cast<char>(length >> 16), static_cast<char>(length >> 8),
                static_cast<char>(length)};
        out += blocks[i].second;
    }
    return out + flac.substr(at);
}

// FFmpeg would parse the comments for seconds at the open and again at each seek to the
// start; we read them ourselves and FFmpeg skips them.
TEST(HostileFlacTest, TwentyThousandCommentsAreReadOnceAndDecodingIsUnchanged) {
    TempFolder folder;
    WriteFile(folder / "tags.flac", WithComments(ReadFile(Fixture("flac.flac")), 20000));
    int error = kOk;
    auto tagged = OpenFileSource(folder / "tags.flac", error);
    ASSERT_TRUE(tagged) << error;
    const auto comments = tagged->Tags(TagKind::kOgg);
    ASSERT_TRUE(comments);
    EXPECT_EQ(comments->entries.size(), 20000u);
    EXPECT_EQ(comments->entries[19999], "COMMENT19999=value 19999");

    auto plain = OpenFixture("flac.flac");
    const std::vector<float> expected = DecodeAll(*plain);
    EXPECT_EQ(DecodeAll(*tagged), expected);
    ASSERT_TRUE(tagged->SeekFrame(0));  // the seek that reopens the input
    EXPECT_EQ(DecodeAll(*tagged), expected);
}

}  // namespace
}  // namespace lumen::audio
