// Small UTF-8 helpers shared by the web scanners. No locale is involved anywhere (letter case
// is ASCII only: base/ascii_text.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumen::net {

// A network body as text: cut at its first zero byte, invalid UTF-8 replaced by U+FFFD.
std::string DecodeBodyText(std::string_view bytes);

// The UTF-8 form of one code point; surrogates and values above U+10FFFF give U+FFFD.
std::string EncodeUtf8(std::uint32_t code_point);

// Position `count` characters before / after `pos` (clamped to the text).
std::size_t Utf8Back(std::string_view text, std::size_t pos, std::size_t count);
std::size_t Utf8Forward(std::string_view text, std::size_t pos, std::size_t count);

// The leading decimal integer after optional white space and sign, 0 when there is none
// (saturated instead of overflowing).
int LeadingInt(std::string_view text);

// Every `from` replaced by `to`; what a replacement writes is not searched again. An empty
// `from` leaves the text as it is.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// The next double quote at or after `from` that does not follow a backslash; npos when none.
std::size_t NextUnescapedQuote(std::string_view text, std::size_t from);

}  // namespace lumen::net
