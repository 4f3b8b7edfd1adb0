/*
 * Checks the two text cleaners against tables of inputs. SanitizeCommandText drops quotes,
 * ampersands, percent signs, angle brackets, carets and pipes, and keeps everything else, UTF-8
 * included. SafeVideoFileName turns path and reserved characters into spaces, drops control
 * characters, trims, and falls back to "video" when nothing is left.
 */
#include "youtube/command_text.h"

#include <gtest/gtest.h>

namespace lumen::youtube {
namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(CommandText, SanitizingRemovesTheCharactersOfACommandLine) {
    // A dropped character leaves no gap of its own, so "a & b" keeps both of its spaces and reads
    // "a  b".
    const TextCase cases[] = {
        {"\"a & b\"", "a  b"},
        {"plain query", "plain query"},
        {"100% <loud> ^ | pipes", "100 loud   pipes"},
        {"$(touch /tmp/x)", "$(touch /tmp/x)"},  // harmless: no shell ever sees it
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SanitizeCommandText(c.input), c.expected) << c.input;
}

TEST(CommandText, SafeFileNames) {
    const TextCase cases[] = {
        {"AC/DC: Live?", "AC DC  Live"},
        {"? ? ?", "video"},
        {"", "video"},
        {"  a*b<c>d|e\\f\"g  ", "a b c d e f g"},
        {"tab\there\x01", "tabhere"},
        {"../../etc/passwd", ".. .. etc passwd"},
        {std::string(200, 'x'), std::string(150, 'x')},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeVideoFileName(c.input), c.expected) << c.input;
}

// The 150 cap counts characters: 160 two-byte characters come back as 300 bytes, with no character
// split.
TEST(CommandText, SafeFileNamesCutWholeCharacters) {
    std::string title;
    for (int i = 0; i < 160; ++i) title += "\xc3\xa9";
    const std::string name = SafeVideoFileName(title);
    EXPECT_EQ(name.size(), 300u);  // 150 characters of two bytes each
}

}  // namespace
}  // namespace lumen::youtube
