// ASCII case folding, for file extensions, URL schemes and key names.
#pragma once

#include <string>
#include <string_view>

namespace lumen {

inline std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace lumen
