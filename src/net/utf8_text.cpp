/*
 * UTF-8 text helpers that use no locale: cleaning network bodies, encoding single code points,
 * stepping over whole characters by byte position, and small parsing aids. ValidSequenceLength
 * does the byte checks for DecodeBodyText, and IsContinuation is shared with both stepping
 * functions.
 */
#include "net/utf8_text.h"

#include <climits>

namespace lumen::net {
namespace {

constexpr const char kReplacement[] = "\xEF\xBF\xBD";

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the valid sequence starting at `i`, 0 when it is not valid.
std::size_t ValidSequenceLength(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t cp = 0;
    // 0xC0 and 0xC1 are left out because they could only start an overlong two-byte form, and lead
    // bytes above 0xF4 would exceed U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1F;
        minimum = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0F;
        minimum = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the input is invalid.
    if (i + length > s.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto d = static_cast<unsigned char>(s[i + k]);
        if (!IsContinuation(d)) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates. For 0xC3 0xA9, cp = (0x03 << 6)
    // | 0x29 = 0xE9, which is at least 0x80, so the length is 2. For 0xE0 0x80 0x80, cp is 0,
    // below 0x800, so the result is 0.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string DecodeBodyText(std::string_view bytes) {
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = ValidSequenceLength(bytes, i);
        if (length == 0) {
            out += kReplacement;
            // Only the first byte of a bad sequence is replaced, so validation restarts at the
            // next byte and each stray byte becomes one replacement character.
            ++i;
        } else {
            out.append(bytes.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::string EncodeUtf8(std::uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // For 0xE9, 0xC0 | 0x03 and 0x80 | 0x29 give the two bytes 0xC3 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

std::size_t Utf8Back(std::string_view text, std::size_t pos, std::size_t count) {
    if (pos > text.size()) pos = text.size();
    while (count > 0 && pos > 0) {
        // Steps one byte back, then past continuation bytes to the lead byte; stopping at 0 keeps
        // pos from wrapping.
        --pos;
        while (pos > 0 && IsContinuation(static_cast<unsigned char>(text[pos]))) --pos;
        --count;
    }
    return pos;
}

std::size_t Utf8Forward(std::string_view text, std::size_t pos, std::size_t count) {
    while (count > 0 && pos < text.size()) {
        ++pos;
        while (pos < text.size() && IsContinuation(static_cast<unsigned char>(text[pos]))) ++pos;
        --count;
    }
    // Also clamps a starting pos beyond the end, where the loop never runs.
    return pos < text.size() ? pos : text.size();
}

int LeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\v' || text[i] == '\f')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    bool any = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        any = true;
        // Digits stop accumulating once the value reaches INT_MAX + 1. This keeps long long from
        // overflowing on long digit runs and lets "-2147483648" become exactly INT_MIN after
        // negation.
        if (value < static_cast<long long>(INT_MAX) + 1) value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (!any) return 0;
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty pattern would match at the same position forever without advancing, so it is
    // handled first.
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos;
         at = text.find(from, pos)) {
        out.append(text.substr(pos, at - pos));
        out.append(to);
        // Searching resumes after the match in the input, never in `out`, so "aa" with from "a"
        // and to "aa" gives "aaaa".
        pos = at + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::size_t NextUnescapedQuote(std::string_view text, std::size_t from) {
    // A quote at index 0 has no preceding character and is taken as it is.
    std::size_t q = text.find('"', from);
    while (q != std::string_view::npos && q > 0 && text[q - 1] == '\\') q = text.find('"', q + 1);
    return q;
}

}  // namespace lumen::net
