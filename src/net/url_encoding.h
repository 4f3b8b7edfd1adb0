// Encoding of text for the query part of a web address.
#pragma once

#include <string>
#include <string_view>

namespace lumen::net {

// Query value: A-Z a-z 0-9 - . _ ~ copied, space to "+", every other character as the
// upper-case %XX of each of its UTF-8 bytes.
std::string UrlEncodeQuery(std::string_view text);

}  // namespace lumen::net
