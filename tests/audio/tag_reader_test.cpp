/*
 * Checks tag reading on fixture files and on files built byte by byte. Sources from OpenFixture
 * answer Tags(kind) with a TagBlock. List kinds fill entries with "key=value" strings, read here
 * through Lookup under each format's own names. ID3 kinds fill raw with the tag's bytes, which are
 * compared against the file itself. ReadFileTags returns a map keyed by TagKind, and a tag whose
 * sizes overrun its block or the file must be missing from it.
 */
#include "audio/tag_reader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <initializer_list>
#include <string>

#include "decoding_test_util.h"
#include "support/temp_folder.h"

namespace lumen::audio {
namespace {
using lumen::testing::TempFolder;
using lumen::testing::WriteFile;
using testing::Fixture;
using testing::OpenFixture;

// How the player looks a field up in a "key=value" list: the first entry whose key equals one
// of the names (case-insensitive, the whole name followed by "=") wins.
std::string Lookup(const TagBlock& block, std::initializer_list<const char*> names) {
    // Names are tried in the order given, so an earlier name wins even when a later name's entry
    // is stored first.
    for (const char* name : names) {
        const std::string n = name;
        for (const auto& entry : block.entries) {
            // The entry must be longer than the name and have '=' right after it, so "TITLE" skips
            // "TITLESORT=x" and a bare "TITLE", while "title=Sweep Title" yields "Sweep Title".
            if (entry.size() <= n.size() || entry[n.size()] != '=') continue;
            bool same = true;
            for (size_t i = 0; i < n.size() && same; ++i) {
                same = std::tolower(static_cast<unsigned char>(entry[i])) ==
                       std::tolower(static_cast<unsigned char>(n[i]));
            }
            if (same) return entry.substr(n.size() + 1);
        }
    }
    // No match gives an empty string, the same as a key with an empty value.
    return {};
}

struct ListCase {
    const char* file;
    TagKind kind;
};

class TagListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(TagListTest, FieldsThePlayerReadsRoundTrip) {
    auto source = OpenFixture(GetParam().file);
    ASSERT_TRUE(source);
    const auto tags = source->Tags(GetParam().kind);
    ASSERT_TRUE(tags.has_value());
    // List kinds carry entries only; raw stays empty.
    EXPECT_TRUE(tags->raw.empty());
    EXPECT_EQ(Lookup(*tags, {"TITLE"}), "Sweep Title");
    EXPECT_EQ(Lookup(*tags, {"ARTIST"}), "Lumen Artist");
    EXPECT_EQ(Lookup(*tags, {"ALBUM"}), "Test Album");
    EXPECT_EQ(Lookup(*tags, {"DATE", "YEAR"}), "2024");
    EXPECT_EQ(Lookup(*tags, {"TRACKNUMBER", "TRACK"}), "7");
    EXPECT_EQ(Lookup(*tags, {"GENRE"}), "Ambient");
    EXPECT_EQ(Lookup(*tags, {"COMMENT", "DESCRIPTION"}), "Made by tests");
}

// Each file runs as its own test; gtest allows only letters, digits and underscores in parameter
// names, so the generator turns "flac.flac" into "flac_flac".
INSTANTIATE_TEST_SUITE_P(Kinds, TagListTest,
                         ::testing::Values(ListCase{"flac.flac", TagKind::kOgg},
                                           ListCase{"vorbis.ogg", TagKind::kOgg},
                                           ListCase{"opus.opus", TagKind::kOgg},
                                           ListCase{"wavpack.wv", TagKind::kApe},
                                           ListCase{"aac.m4a", TagKind::kMp4}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& ch : name)
                                 if (ch == '.') ch = '_';
                             return name;
                         });

TEST(TagReader, WmaUsesAsfNames) {
    auto source = OpenFixture("wma.wma");
    ASSERT_TRUE(source);
    const auto tags = source->Tags(TagKind::kWma);
    ASSERT_TRUE(tags.has_value());
    EXPECT_EQ(Lookup(*tags, {"Title"}), "Sweep Title");
    EXPECT_EQ(Lookup(*tags, {"Author"}), "Lumen Artist");
    EXPECT_EQ(Lookup(*tags, {"WM/AlbumTitle"}), "Test Album");
    EXPECT_EQ(Lookup(*tags, {"WM/Year"}), "2024");
    EXPECT_EQ(Lookup(*tags, {"WM/TrackNumber"}), "7");
    EXPECT_EQ(Lookup(*tags, {"WM/Genre"}), "Ambient");
    EXPECT_EQ(Lookup(*tags, {"Description"}), "Made by tests");
}

// Keys are the four-character INFO chunk ids as stored, not mapped to common names.
TEST(TagReader, RiffInfoKeepsChunkIds) {
    auto source = OpenFixture("tagged.wav");
    ASSERT_TRUE(source);
    const auto tags = source->Tags(TagKind::kRiffInfo);
    ASSERT_TRUE(tags.has_value());
    EXPECT_EQ(Lookup(*tags, {"INAM"}), "Sweep Title");
    EXPECT_EQ(Lookup(*tags, {"IART"}), "Lumen Artist");
    EXPECT_EQ(Lookup(*tags, {"IPRD"}), "Test Album");
    EXPECT_EQ(Lookup(*tags, {"ICRD"}), "2024");
    EXPECT_EQ(Lookup(*tags, {"ITRK", "IPRT"}), "7");
    EXPECT_EQ(Lookup(*tags, {"IGNR"}), "Ambient");
    EXPECT_EQ(Lookup(*tags, {"ICMT"}), "Made by tests");
}

TEST(TagReader, Id3TagsAreTheRawBytes) {
    const std::string file = lumen::testing::ReadFile(Fixture("mp3cbr.mp3"));
    auto source = OpenFixture("mp3cbr.mp3");
    ASSERT_TRUE(source);

    const auto v1 = source->Tags(TagKind::kId3);
    ASSERT_TRUE(v1.has_value());
    // ID3v1 is the file's last 128 bytes, returned whole; the 30-byte title field starts at 3,
    // after "TAG", and the artist at 33, and only their text parts are compared.
    EXPECT_EQ(v1->raw, file.substr(file.size() - 128));
    EXPECT_EQ(v1->raw.substr(3, 11), "Sweep Title");
    EXPECT_EQ(v1->raw.substr(33, 12), "Lumen Artist");

    const auto v2 = source->Tags(TagKind::kId3v2);
    ASSERT_TRUE(v2.has_value());
    ASSERT_GE(v2->raw.size(), 10u);
    // Masks each byte to 7 bits, the syncsafe encoding, which also drops the sign a char may
    // carry.
    const auto b = [&](int i) { return static_cast<size_t>(v2->raw[i] & 0x7F); };
    // Bytes 6 to 9 hold the size without the 10-byte header: 00 00 02 01 gives 2 << 7 | 1 = 257
    // and a raw size of 267.
    EXPECT_EQ(v2->raw.size(), 10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9)));
    EXPECT_EQ(v2->raw, file.substr(0, v2->raw.size()));
    EXPECT_NE(v2->raw.find("TIT2"), std::string::npos);
    EXPECT_NE(v2->raw.find("Sweep Title"), std::string::npos);
}

TEST(TagReader, KindsAbsentFromTheFileAreNullopt) {
    auto wav = OpenFixture("master.wav");
    auto mp3 = OpenFixture("mp3vbr.mp3");
    ASSERT_TRUE(wav && mp3);
    for (TagKind kind :
         {TagKind::kId3, TagKind::kId3v2, TagKind::kOgg, TagKind::kHttp, TagKind::kIcy,
          TagKind::kMeta, TagKind::kApe, TagKind::kMp4, TagKind::kWma, TagKind::kRiffInfo}) {
        EXPECT_FALSE(wav->Tags(kind).has_value()) << static_cast<int>(kind);
    }
    EXPECT_FALSE(mp3->Tags(TagKind::kId3).has_value());
    EXPECT_FALSE(mp3->Tags(TagKind::kOgg).has_value());
}

// Sizes in tag headers are never trusted: a tag claiming more than the file holds is dropped,
// and nothing is read past the end.
TEST(TagReader, LyingSizesAreRejected) {
    TempFolder folder;
    // Four bytes read little-endian as a size far beyond any file below.
    const std::string le_huge("\xF0\xFF\xFF\x7F", 4);

    // ID3v2 whose syncsafe size runs past the end.
    WriteFile(folder / "id3.mp3", std::string("ID3\x04\x00\x00\x7F\x7F\x7F\x7F", 10) + "TIT2");
    // All four syncsafe bytes at 0x7F give 268435455 bytes against a 14-byte file.
    EXPECT_EQ(ReadFileTags(folder / "id3.mp3").count(TagKind::kId3v2), 0u);

    // APE footer claiming a tag larger than the file.
    std::string ape = "junk" + std::string("APETAGEX") + std::string("\xD0\x07\0\0", 4) + le_huge +
                      std::string("\x05\0\0\0", 4) + std::string(12, '\0');
    // After 4 bytes of junk comes only the 32-byte footer, whose size field holds le_huge in a
    // 36-byte file.
    WriteFile(folder / "ape.wv", ape);
    EXPECT_EQ(ReadFileTags(folder / "ape.wv").count(TagKind::kApe), 0u);

    // RIFF INFO whose entry length overruns its LIST chunk.
    std::string riff = std::string("RIFF\x40\0\0\0WAVE", 12) + "LIST" +
                       std::string("\x10\0\0\0", 4) + "INFO" + "INAM" + le_huge + "abcd";
    // The LIST size of 16 covers exactly INFO, INAM, its size and abcd; INAM's size claims far
    // more than the 4 bytes left.
    WriteFile(folder / "riff.wav", riff);
    const auto riff_tags = ReadFileTags(folder / "riff.wav");
    EXPECT_EQ(riff_tags.count(TagKind::kRiffInfo), 0u);

    // FLAC Vorbis comment with a vendor length past the block, and a block past the file.
    std::string flac =
        std::string("fLaC") + std::string("\x84\x00\x00\x10", 4) + le_huge + std::string(12, 'x');
    // The block length of 16 holds the 4 size bytes and 12 more, and those size bytes claim far
    // more than the block.
    WriteFile(folder / "bad.flac", flac);
    EXPECT_EQ(ReadFileTags(folder / "bad.flac").count(TagKind::kOgg), 0u);
    // The block length bytes FF FF FF stand against the 3 bytes that follow.
    WriteFile(folder / "short.flac", std::string("fLaC\x84\xFF\xFF\xFF", 8) + "abc");
    EXPECT_EQ(ReadFileTags(folder / "short.flac").count(TagKind::kOgg), 0u);

    // An Ogg page cut short.
    const std::string ogg = lumen::testing::ReadFile(Fixture("vorbis.ogg"));
    WriteFile(folder / "cut.ogg", ogg.substr(0, 100));
    // The first 100 bytes of a valid file, so a page runs past the end.
    EXPECT_EQ(ReadFileTags(folder / "cut.ogg").count(TagKind::kOgg), 0u);

    // A file shorter than an ID3v1 tag, and a missing one.
    WriteFile(folder / "tiny.mp3", "TAG");
    // Both give an empty map rather than an error.
    EXPECT_TRUE(ReadFileTags(folder / "tiny.mp3").empty());
    EXPECT_TRUE(ReadFileTags(folder / "missing.mp3").empty());
}

TEST(TagReader, ApeItemsBeforeId3v1AndBinaryItemsSkipped) {
    // APEv2: one text item, one binary item, footer, then an ID3v1 tag.
    auto item = [](const std::string& key, const std::string& value, char flags) {
        // Item layout: a 4-byte little-endian value size with only the low byte set, then 4 flag
        // bytes, the key, a NUL, and the value.
        const auto n = static_cast<char>(value.size());
        return std::string{n, 0, 0, 0, flags, 0, 0, 0} + key + '\0' + value;
    };
    const std::string items = item("Title", "Ape Song", 0) + item("Cover", "\x01\x02", 2);
    // The tag size counts the items and the 32-byte footer: 22 + 16 + 32 = 70.
    const auto size = static_cast<char>(items.size() + 32);
    const std::string footer = std::string("APETAGEX") + std::string{'\xD0', 7, 0, 0} +
                               std::string{size, 0, 0, 0} + std::string{2, 0, 0, 0} +
                               std::string(12, '\0');
    std::string id3v1 = "TAG" + std::string(125, '\0');
    TempFolder folder;
    // The 128-byte ID3v1 tag follows the APE footer, so the footer is not at the file's end, and
    // both tags must still be found.
    WriteFile(folder / "song.ape", "MAC " + items + footer + id3v1);
    const auto tags = ReadFileTags(folder / "song.ape");
    ASSERT_EQ(tags.count(TagKind::kApe), 1u);
    // Only the text item remains, with its key as stored; the item with flags 2 is left out.
    EXPECT_EQ(tags.at(TagKind::kApe).entries, std::vector<std::string>{"Title=Ape Song"});
    EXPECT_EQ(tags.count(TagKind::kId3), 1u);
}

}  // namespace
}  // namespace lumen::audio
