/*
 * Checks the ASCII-only text helpers and the entry-name parser. Case mapping and case-blind
 * comparison must leave bytes outside A-Z and a-z alone. Trimming removes only a given set of
 * characters. An entry splits into its file name, a lower-cased extension and whether it is a web
 * address. Each table row is reported with its input when it fails.
 */
#include "base/ascii_text.h"

#include <gtest/gtest.h>

#include "base/entry_name.h"

namespace lumen {
namespace {

// UTF-8 bytes of É, é and À are at or above 0x80, so they must pass through unchanged. '[', '@',
// '`' and '{' sit right next to the letter ranges and catch off-by-one bounds.
TEST(AsciiTextTest, LowerCaseTouchesOnlyAsciiLetters) {
    const struct {
        std::string_view text;
        std::string lower;
    } cases[] = {
        {"", ""},
        {"HTTP://Example.COM/A.MP3", "http://example.com/a.mp3"},
        {"\xC3\x89t\xC3\xA9 \xC3\x80", "\xC3\x89t\xC3\xA9 \xC3\x80"},  // É and À stay as they are
        {"[@`{", "[@`{"},  // the neighbours of A-Z and a-z
    };
    for (const auto& c : cases) EXPECT_EQ(AsciiLower(c.text), c.lower) << c.text;
    EXPECT_EQ(AsciiUpper("speak caf\xC3\xA9 [@`{"), "SPEAK CAF\xC3\xA9 [@`{");
}

// Equality needs equal lengths. StartsWith asks whether b is a prefix of a, so "Tit" does not
// start with "Title", and an empty b is a prefix of anything.
TEST(AsciiTextTest, ComparisonsIgnoreAsciiCaseOnly) {
    const struct {
        std::string_view a, b;
        bool equal, starts;
    } cases[] = {
        {"Title", "tITLE", true, true},
        {"Title", "Tit", false, true},
        {"Tit", "Title", false, false},
        {"", "", true, true},
        {"abc", "", false, true},
        {"\xC3\x89", "\xC3\xA9", false, false},  // É and é differ beyond ASCII
        {"ICY-Name: x", "icy-name", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EqualsIgnoreCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(StartsWithIgnoreCase(c.a, c.b), c.starts) << c.a << " / " << c.b;
    }
}

// Trimming stops at the first character not in the set. With " \t", the trailing "\r" stays, and
// the space before it stays too because the "\r" shields it.
TEST(AsciiTextTest, TrimTakesTheGivenCharactersOffBothEnds) {
    const struct {
        std::string_view text, space, trimmed;
    } cases[] = {
        {" \t value \r\n", kAsciiSpace, "value"},
        {"\v\fa b\f\v", kAsciiSpace, "a b"},
        {" \t value \r", " \t", "value \r"},
        {"\r key \r", " \t\r", "key"},
        {"   ", kAsciiSpace, ""},
        {"", kAsciiSpace, ""},
        {"inner  space", kAsciiSpace, "inner  space"},
    };
    for (const auto& c : cases) EXPECT_EQ(TrimAscii(c.text, c.space), c.trimmed) << c.text;
}

// The extension keeps its dot and is lower-cased, and a dot in a folder name is not an extension.
// Only http, https and ftp followed by "://" count as web addresses, in any case. "rtsp" and a
// single-slash "http:/" do not count.
TEST(EntryNameTest, FileNameExtensionAndWebAddress) {
    const struct {
        std::string entry, file_name, extension;
        bool web;
    } cases[] = {
        {"/music/Song.MP3", "Song.MP3", ".mp3", false},
        {"C:\\Music\\Track.Flac", "Track.Flac", ".flac", false},
        {"/music.d/README", "README", "", false},
        {"plain", "plain", "", false},
        {"HTTPS://radio.example/live.pls", "live.pls", ".pls", true},
        {"http://radio.example/", "", "", true},
        {"Ftp://files.example/a.ogg", "a.ogg", ".ogg", true},
        {"rtsp://cam.example/x", "x", "", false},
        {"http:/missing-slash", "missing-slash", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntryFileName(c.entry), c.file_name) << c.entry;
        EXPECT_EQ(EntryExtension(c.entry), c.extension) << c.entry;
        EXPECT_EQ(IsWebAddress(c.entry), c.web) << c.entry;
    }
}

}  // namespace
}  // namespace lumen
