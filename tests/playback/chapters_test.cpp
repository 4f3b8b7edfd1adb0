/*
 * Builds chapter lists from two kinds of source and checks how the shared chapter state behaves
 * when a list is handed over. Vorbis comments are given as KEY=VALUE lines, and ID3v2 tags are
 * assembled byte by byte with the helpers below. Frame writes the standard ID3v2.3 frame header,
 * Chap nests subframes inside a CHAP frame, and Tag adds the ten-byte tag header with a synchsafe
 * size. The last test shows that a list given with SetChapters survives one LoadChapters call but
 * not a second.
 */
#include "playback/chapters.h"

#include <gtest/gtest.h>

namespace lumen::playback {
namespace {

// Four bytes, most significant first; for example 90500 gives the bytes 0x00 0x01 0x61 0x84.
std::string BigEndian(uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
            static_cast<char>(n)};
}

std::string Frame(const std::string& id, const std::string& body) {
    // An ID3v2.3 frame header: the four-character id, a 4-byte big-endian body size, and two zero
    // flag bytes.
    return id + BigEndian(static_cast<uint32_t>(body.size())) + std::string(2, '\0') + body;
}

std::string Chap(const std::string& element, uint32_t start_ms, const std::string& subframes) {
    // A CHAP body: the element id and its terminating zero, then the start time in ms, an end time
    // of 0, and both byte offsets set to 0xFFFFFFFF.
    return Frame("CHAP", element + std::string(1, '\0') + BigEndian(start_ms) + BigEndian(0) +
                             BigEndian(0xFFFFFFFF) + BigEndian(0xFFFFFFFF) + subframes);
}

std::string Tag(const std::string& frames) {
    const uint32_t size = static_cast<uint32_t>(frames.size());
    // An ID3v2.3 header with no flags, then the size in four synchsafe bytes of 7 bits each; a
    // size of 300, for example, gives 0 0 2 44.
    return std::string("ID3\x03\x00\x00", 6) +
           std::string{static_cast<char>((size >> 21) & 0x7F),
                       static_cast<char>((size >> 14) & 0x7F),
                       static_cast<char>((size >> 7) & 0x7F), static_cast<char>(size & 0x7F)} +
           frames;
}

TEST(ChaptersTest, VorbisCommentChapters) {
    std::vector<Chapter> chapters = ChaptersFromVorbisComments({
        "TITLE=Book",
        "CHAPTER002=00:10:00.500",
        "chapter002name=Second",
        "CHAPTER001=00:00:00.000",
        "CHAPTER001NAME=Opening",
        "CHAPTER003=1:02:03",
        "CHAPTER000=00:00:05",     // numbering starts at 1
        "CHAPTER004NAME=No time",  // start 0 and not the first: left out
        "CHAPTER005=95.25",
    });
    // Of nine lines only four become chapters: TITLE is not a chapter key, CHAPTER000 is below the
    // first number, and CHAPTER004 has a name but no start.
    ASSERT_EQ(chapters.size(), 4u);
    EXPECT_EQ(chapters[0].title, "Opening");
    EXPECT_DOUBLE_EQ(chapters[0].start, 0);
    // The key for the name matches without regard to case: chapter002name names chapter 2.
    EXPECT_EQ(chapters[1].title, "Second");
    EXPECT_DOUBLE_EQ(chapters[1].start, 600.5);
    EXPECT_EQ(chapters[2].title, "Chapter 3");
    // The form 1:02:03 is read as hours, minutes and seconds: 3600 + 120 + 3 = 3723.
    EXPECT_DOUBLE_EQ(chapters[2].start, 3723);
    // A plain number is seconds. The chapter with 95.25 stays last even though it starts before
    // the chapters at 600.5 and 3723, so this list is ordered by chapter number, not by start.
    EXPECT_DOUBLE_EQ(chapters[3].start, 95.25);
}

TEST(ChaptersTest, Id3v2ChapterFramesSortedByStart) {
    // Encoding byte 1 is UTF-16 with a byte order mark; FF FE means little-endian, and "Part" is
    // followed by a two-byte terminator.
    const std::string utf16_title =
        std::string("\x01\xFF\xFE", 3) + std::string("P\0a\0r\0t\0", 8) + std::string(2, '\0');
    // The chapters are written out of order (ch2, ch1, ch3). ch3 has no TIT2 subframe, and a TIT2
    // outside any CHAP frame follows them.
    std::string tag = Tag(Chap("ch2", 90500, Frame("TIT2", std::string("\x03", 1) + "Two")) +
                          Chap("ch1", 0, Frame("TIT2", utf16_title)) + Chap("ch3", 200000, "") +
                          Frame("TIT2", "\x03Whole"));
    std::vector<Chapter> chapters = ChaptersFromId3v2(tag);
    // The top-level "Whole" title does not become a chapter.
    ASSERT_EQ(chapters.size(), 3u);
    EXPECT_EQ(chapters[0].title, "Part");
    EXPECT_DOUBLE_EQ(chapters[1].start, 90.5);
    EXPECT_EQ(chapters[1].title, "Two");
    // A chapter with no title subframe gets the numbered fallback title.
    EXPECT_EQ(chapters[2].title, "Chapter 3");

    // Damaged frames end the walk without a crash.
    std::string broken = tag;
    // Byte 14 is the first byte of the first frame's size, just after the 10-byte header and the
    // CHAP id. At 0x7F the frame claims more bytes than the tag holds.
    broken[14] = '\x7F';
    EXPECT_TRUE(ChaptersFromId3v2(broken).empty());
    // Three bytes are too short for even a tag header.
    EXPECT_TRUE(ChaptersFromId3v2("ID3").empty());
}

TEST(ChaptersTest, HandedOverListSurvivesTheNextLoad) {
    // A list handed over with SetChapters is kept through the next LoadChapters.
    SetChapters({{0, "Intro"}, {30, "Main"}});
    LoadChapters(0);
    EXPECT_EQ(Chapters().size(), 2u);
    // The hand-over is used up: a second load with nothing to read leaves no chapters.
    LoadChapters(0);
    EXPECT_FALSE(HasChapters());
    // The chapter state is shared, so it is cleared before other tests run.
    ClearChapters();
}

}  // namespace
}  // namespace lumen::playback
