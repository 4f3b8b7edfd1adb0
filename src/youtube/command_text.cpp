#include "youtube/command_text.h"

#include <cstddef>

namespace lumen::youtube {
namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Keeps at most `count` UTF-8 characters (a character is cut whole, never in the middle).
std::string FirstCharacters(const std::string& text, std::size_t count) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u) continue;
        if (characters == count) return text.substr(0, i);
        ++characters;
    }
    return text;
}

}  // namespace

std::string SanitizeCommandText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '"':
            case '%':
            case '&':
            case '<':
            case '>':
            case '^':
            case '|':
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string SafeVideoFileName(std::string_view title) {
    std::string name;
    name.reserve(title.size());
    for (char c : title) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32) continue;
        switch (c) {
            case '"':
            case '*':
            case '/':
            case ':':
            case '<':
            case '>':
            case '?':
            case '\\':
            case '|':
                name.push_back(' ');
                break;
            default:
                name.push_back(c);
        }
    }
    std::size_t first = 0;
    while (first < name.size() && IsSpace(name[first])) ++first;
    std::size_t last = name.size();
    while (last > first && IsSpace(name[last - 1])) --last;
    name = FirstCharacters(name.substr(first, last - first), 150);
    // A name cut at 150 characters may end in a space again; a file name ending in one is
    // legal here, so it stays as the rule gives it.
    if (name.empty()) return "video";
    return name;
}

}  // namespace lumen::youtube
