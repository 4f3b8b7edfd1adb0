// Reading the answers of the code-hosting release API. They are not parsed as JSON: fields are
// found by simple text rules that never fail on an answer they do not understand.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumen::net {

// The index of the bracket that closes the one at `open`, counting `open_char` and
// `close_char` without regard to quotes; npos when it is never closed.
std::size_t ClosingBracket(std::string_view text, std::size_t open, char open_char,
                           char close_char);

// The raw text of the first string value of `key`: after the first `"key"`, the next ":", the
// next double quote, up to the next double quote not preceded by a backslash. Escapes are left
// as they are. Empty when any step finds nothing.
std::string ReadField(std::string_view object, std::string_view key);

struct ReleaseAsset {
    std::string name;
    std::string url;  // browser_download_url
};

// The objects of the release's "assets" array, in order (brackets and braces counted without
// regard to quotes; an array that is never closed runs to the end).
std::vector<ReleaseAsset> ReleaseAssets(std::string_view release);

}  // namespace lumen::net
