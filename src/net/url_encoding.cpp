/*
 * Percent-encodes a query value byte by byte, copying the unreserved ASCII set and turning space
 * into "+".
 */
#include "net/url_encoding.h"

namespace lumen::net {

std::string UrlEncodeQuery(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Each input byte becomes at most three output characters.
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            // Each byte of the character's UTF-8 form.
            out += '%';
            // The high and low nibbles index the hex table, so byte 0xC3 becomes "%C3".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace lumen::net
