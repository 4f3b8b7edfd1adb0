/*
 * Tests the tag readers: ID3v1 blocks, ID3v2 frames in their text encodings, key=value tag lists,
 * and Shoutcast stream metadata with ICY or HTTP headers. Helper functions build the raw bytes by
 * hand. Tags wraps a map of blocks into the TagSource callback that GetTag, GetStreamTitle and
 * GetStationName query by kind, so precedence between kinds is tested without any file.
 */
#include "playback/tag_fields.h"

#include <gtest/gtest.h>

#include <map>

namespace lumen::playback {
namespace {
using audio::TagBlock;
using audio::TagKind;

// Builds a 128-byte ID3v1 block: "TAG", three 30-byte text fields, a 4-byte year, a comment and a
// genre byte, with each field cut or zero-padded to size. A positive track shortens the comment to
// 28 bytes and adds a zero byte and the track byte, keeping the total at 3 + 90 + 4 + 30 + 1 =
// 128.
std::string Id3v1(const std::string& title, const std::string& artist, const std::string& album,
                  const std::string& year, const std::string& comment, int track, int genre) {
    std::string block = "TAG";
    auto field = [&](const std::string& text, size_t size) {
        std::string f = text.substr(0, size);
        f.resize(size, '\0');
        block += f;
    };
    field(title, 30);
    field(artist, 30);
    field(album, 30);
    field(year, 4);
    field(comment, track > 0 ? 28 : 30);
    if (track > 0) {
        block.push_back('\0');
        block.push_back(static_cast<char>(track));
    }
    block.push_back(static_cast<char>(genre));
    return block;
}

// Syncsafe integer: seven bits per byte, most significant first, top bit always clear; for
// example, 200 becomes the bytes 0, 0, 1, 72.
std::string Syncsafe(uint32_t n) {
    return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
            static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}

// Plain four-byte big-endian value, the form ID3v2.3 frame sizes use.
std::string BigEndian(uint32_t n) {
    return {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
            static_cast<char>(n)};
}

// Builds an ID3v2 tag. Each frame is a 4-character id, its size (syncsafe from version 4,
// big-endian before that), two zero flag bytes and the content, and 16 zero bytes of padding
// follow. The 10-byte header holds "ID3", the version, a zero revision, a flags byte with 0x40 set
// when the extended header block is included, and the syncsafe size of everything after the
// header.
std::string Id3v2(int version, const std::vector<std::pair<std::string, std::string>>& frames,
                  bool extended_header = false) {
    std::string body;
    if (extended_header) body += BigEndian(6) + std::string(6, '\0');
    for (const auto& [id, content] : frames)
        body += id +
                (version >= 4 ? Syncsafe(static_cast<uint32_t>(content.size()))
                              : BigEndian(static_cast<uint32_t>(content.size()))) +
                std::string(2, '\0') + content;
    body += std::string(16, '\0');  // padding
    std::string header = "ID3";
    header.push_back(static_cast<char>(version));
    header.push_back('\0');
    header.push_back(extended_header ? '\x40' : '\0');
    return header + Syncsafe(static_cast<uint32_t>(body.size())) + body;
}

// The map is captured by value, so the returned source outlives the argument; kinds not in it give
// nullopt.
TagSource Tags(std::map<TagKind, TagBlock> blocks) {
    return [blocks](TagKind kind) -> std::optional<TagBlock> {
        auto found = blocks.find(kind);
        if (found == blocks.end()) return std::nullopt;
        return found->second;
    };
}

TEST(TagFieldsTest, Id3v1OnlyFile) {
    // Trailing spaces are trimmed from the artist, and genre byte 17 maps to "Rock" in the
    // standard list.
    std::string raw = Id3v1("Song", "Band  ", "Album", "1999", "Nice", 7, 17);
    auto tag = ParseId3v1(raw);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->title, "Song");
    EXPECT_EQ(tag->artist, "Band");
    EXPECT_EQ(tag->year, "1999");
    EXPECT_EQ(tag->comment, "Nice");
    EXPECT_EQ(tag->track, 7);
    EXPECT_EQ(tag->genre, "Rock");
    // A full 30-byte comment leaves no track byte. Genre 200 lies past the list, which ends at 79,
    // so its name is empty.
    EXPECT_EQ(ParseId3v1(Id3v1("x", "", "", "", "a comment of thirty characters", 0, 200))->genre,
              "");
    EXPECT_EQ(ParseId3v1(Id3v1("x", "", "", "", "", 0, 0))->track, 0);
    // A wrong marker, or a block shorter than 128 bytes, gives no tag.
    EXPECT_FALSE(ParseId3v1("TAX" + std::string(125, ' ')));
    EXPECT_FALSE(ParseId3v1("TAG"));
    EXPECT_EQ(Id3v1GenreName(0), "Blues");
    EXPECT_EQ(Id3v1GenreName(79), "Hard Rock");
    EXPECT_EQ(Id3v1GenreName(80), "");
}

TEST(TagFieldsTest, Id3v2EncodingsAndVersions) {
    // The first content byte is the ID3v2 encoding: 1 is UTF-16 with a byte-order mark (both
    // orders appear), 3 is UTF-8 and 0 is Latin-1. Every expected result is UTF-8, so UTF-16 and
    // Latin-1 text must be converted.
    const std::string utf16_le_title =
        std::string("\x01\xFF\xFE", 3) + std::string("C\0a\0f\0\xE9\0", 8) + std::string(2, '\0');
    const std::string utf16_be_title =
        std::string("\x01\xFE\xFF", 3) + std::string("\0O\0k", 4) + std::string(2, '\0');
    const std::string utf8_artist =
        "\x03"
        "Bj\xC3\xB6rk";
    const std::string latin1_album = std::string("\x00", 1) + "D\xE9j\xE0";
    // A COMM frame holds the encoding, a three-letter language, and a description ended by a zero
    // byte, then the text; only the text is returned.
    const std::string comment =
        std::string("\x00", 1) + "eng" + "desc" + std::string(1, '\0') + "The comment";
    struct Case {
        int version;
        bool extended;
    };
    // Versions 3 and 4 differ in how frame sizes are coded, and the third case adds the extended
    // header the reader has to step over.
    for (const Case& c : {Case{3, false}, Case{4, false}, Case{4, true}}) {
        std::string tag = Id3v2(c.version,
                                {{"TIT2", utf16_le_title},
                                 {"TPE1", utf8_artist},
                                 {"TALB", latin1_album},
                                 {"COMM", comment},
                                 {"TCON", std::string("\x00", 1) + "Jazz"}},
                                c.extended);
        TagSource tags = Tags({{TagKind::kId3v2, TagBlock{tag, {}}}});
        EXPECT_EQ(GetTag(tags, "TITLE"), "Caf\xC3\xA9") << c.version;
        EXPECT_EQ(GetTag(tags, "ARTIST"), "Bj\xC3\xB6rk");
        EXPECT_EQ(GetTag(tags, "ALBUM"), "D\xC3\xA9j\xC3\xA0");
        EXPECT_EQ(GetTag(tags, "COMMENT"), "The comment");
        EXPECT_EQ(GetTag(tags, "GENRE"), "Jazz");
        EXPECT_EQ(GetTag(tags, "DESCRIPTION"), "") << "not an ID3v2 field";
    }
    EXPECT_EQ(Id3v2FrameText(Id3v2(3, {{"TIT2", utf16_be_title}}), "TIT2"), "Ok");

    // Frames that would run past the tag end the walk; garbage never crashes.
    std::string broken = Id3v2(3, {{"TIT2", "\x03Title"}});
    broken[13] = '\x7F';  // a huge size for the first frame
    EXPECT_EQ(Id3v2FrameText(broken, "TIT2"), "");
    // A bare "ID3" and 300 bytes of 0xFF both give empty text.
    EXPECT_EQ(Id3v2FrameText("ID3", "TIT2"), "");
    EXPECT_EQ(Id3v2FrameText(std::string(300, '\xFF'), "TIT2"), "");
}

TEST(TagFieldsTest, KeyValueKindsComeFirstCaseInsensitive) {
    // When several kinds hold a field, the Ogg block wins over ID3v2, and RIFF INFO fills in what
    // Ogg lacks. Key names match in any case but only as whole keys, so ARTISTSORT does not answer
    // ARTIST.
    TagSource tags = Tags({
        {TagKind::kOgg, TagBlock{{}, {"title=Vorbis Title", "ARTISTSORT=x", "Artist=A"}}},
        {TagKind::kRiffInfo, TagBlock{{}, {"ALBUM=Riff Album"}}},
        {TagKind::kId3v2, TagBlock{Id3v2(3, {{"TIT2", "\x03Id3 Title"}}), {}}},
    });
    EXPECT_EQ(GetTag(tags, "TITLE"), "Vorbis Title");
    EXPECT_EQ(GetTag(tags, "ARTIST"), "A") << "ARTISTSORT is another key";
    EXPECT_EQ(GetTag(tags, "ALBUM"), "Riff Album");
    EXPECT_EQ(GetTag(tags, "GENRE"), "");
}

TEST(TagFieldsTest, ShoutcastTitles) {
    struct Case {
        const char* metadata;
        const char* stream_title;
        const char* artist;
        const char* title;
    };
    // "Artist - Title" splits at " - ". With no separator, the artist is empty and the whole text
    // is the title. A missing closing quote keeps the rest of the line, and doubled quotes are
    // left as they are. The text="..." form and the title="..." artist="..." form are rebuilt into
    // "Artist - Title", and double quotes also delimit the value.
    const Case cases[] = {
        {"StreamTitle='Daft Punk - One More Time';StreamUrl='';", "Daft Punk - One More Time",
         "Daft Punk", "One More Time"},
        {"StreamTitle='Station Jingle';", "Station Jingle", "", "Station Jingle"},
        {"StreamTitle='It''s - cut", "It''s - cut", "It''s", "cut"},
        {"StreamTitle='Artist - text=\"Song\" song_spot=\"M\"';", "Artist - Song", "Artist",
         "Song"},
        {"StreamTitle='title=\"Song\" artist=\"Singer\" length=\"1\"';", "Singer - Song", "Singer",
         "Song"},
        {"StreamTitle=\"Quoted form\"", "Quoted form", "", "Quoted form"},
    };
    for (const Case& c : cases) {
        TagSource tags = Tags({{TagKind::kIcy, TagBlock{{}, {"icy-name:  Radio X", "icy-br:128"}}},
                               {TagKind::kMeta, TagBlock{c.metadata, {}}}});
        EXPECT_EQ(GetStreamTitle(tags), c.stream_title) << c.metadata;
        EXPECT_EQ(GetTag(tags, "ARTIST"), c.artist) << c.metadata;
        EXPECT_EQ(GetTag(tags, "TITLE"), c.title) << c.metadata;
    }
    TagSource no_title =
        Tags({{TagKind::kIcy, TagBlock{{}, {"ICY-NAME: Radio X\r\n", "icy-genre:Jazz"}}}});
    EXPECT_EQ(GetStreamTitle(no_title), "");
    EXPECT_EQ(GetTag(no_title, "TITLE"), "Radio X");
    EXPECT_EQ(GetTag(no_title, "GENRE"), "Jazz");
    EXPECT_EQ(GetStationName(no_title), "Radio X");
    TagSource http =
        Tags({{TagKind::kHttp, TagBlock{{}, {"Content-Type: audio/mpeg", "icy-name: Web Radio"}}}});
    EXPECT_EQ(GetStationName(http), "Web Radio");
    EXPECT_EQ(GetTag(http, "TITLE"), "Web Radio");
}

}  // namespace
}  // namespace lumen::playback
