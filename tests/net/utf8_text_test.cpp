/*
 * Tests the text helpers on fixed byte strings: body decoding, stepping by whole UTF-8 characters,
 * leading-number parsing, single code point encoding, one-pass replacement and quote search. Each
 * case table is run in a loop, and the input is streamed into the failure message so a broken case
 * names itself.
 */
#include "net/utf8_text.h"

#include <gtest/gtest.h>

namespace lumen::net {
namespace {

// A zero byte ends the decoded text. Each byte that cannot start or finish a valid sequence
// becomes its own three-byte replacement sequence. That is why the three bytes of an encoded
// surrogate give three replacements, not one.
TEST(Utf8TextTest, DecodeBodyTextCutsAtZeroAndReplacesInvalidBytes) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {std::string("a\0b", 3), "a"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"caf\xE9", "caf\xEF\xBF\xBD"},
        {"\xC3", "\xEF\xBF\xBD"},                                  // cut sequence
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeBodyText(c.in), c.out) << c.in;
}

TEST(Utf8TextTest, CharacterSteppingAndNumbers) {
    // Byte offsets: "a" at 0, the two-byte character at 1–2, "b" at 3, the four-byte character at
    // 4–7, "c" at 8, size 9.
    const std::string text =
        "a\xC3\xA9"
        "b\xF0\x9F\x98\x80"
        "c";
    // Two characters forward from 0 skip "a" and the two-byte character, landing on "b" at 3.
    EXPECT_EQ(Utf8Forward(text, 0, 2), 3u);
    EXPECT_EQ(Utf8Forward(text, 0, 100), text.size());
    // Two characters back from 9 pass "c" and the whole four-byte character, landing at 4.
    EXPECT_EQ(Utf8Back(text, text.size(), 2), 4u);
    // A count past the start stops at 0 rather than wrapping; Forward likewise stops at the size.
    EXPECT_EQ(Utf8Back(text, 3, 100), 0u);
    EXPECT_EQ(LeadingInt("  128k"), 128);
    EXPECT_EQ(LeadingInt("-5"), -5);
    EXPECT_EQ(LeadingInt("abc"), 0);
    // Digits beyond the int range saturate at the int maximum.
    EXPECT_EQ(LeadingInt("99999999999999"), 2147483647);
    EXPECT_EQ(EncodeUtf8(0x2019), "\xE2\x80\x99");
    // A surrogate code point is not encoded; the replacement sequence is returned instead.
    EXPECT_EQ(EncodeUtf8(0xD800), "\xEF\xBF\xBD");
}

TEST(Utf8TextTest, ReplaceAllNeverSearchesWhatItWrote) {
    const struct {
        std::string_view text, from, to, out;
    } cases[] = {
        {"a &amp; b &amp; c", "&amp;", "&", "a & b & c"},
        {"&amp;amp;", "&amp;", "&", "&amp;"},
        {"aaa", "a", "aa", "aaaaaa"},
        {"no match", "x", "y", "no match"},
        {"</p>", "</p>", "\n\n", "\n\n"},
        {"text", "", "x", "text"},
        {"", "a", "b", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.out) << c.text;
}

TEST(Utf8TextTest, NextUnescapedQuoteSkipsBackslashedOnes) {
    const struct {
        std::string_view text;
        // `from` is where the search starts and is itself examined; `at` is the expected index or
        // npos.
        std::size_t from, at;
    } cases[] = {
        {R"("name")", 1, 5},
        {R"(a \"b\" c" d)", 0, 9},
        {R"(no quote)", 0, std::string_view::npos},
        {R"(x\")", 0, std::string_view::npos},
        {R"("")", 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(NextUnescapedQuote(c.text, c.from), c.at) << c.text;
}

}  // namespace
}  // namespace lumen::net
