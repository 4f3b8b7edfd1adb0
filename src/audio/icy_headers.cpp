/*
 * Splits raw response-header text into trimmed, non-empty lines, and looks up a header's value by
 * name. Whitespace and case tests use the C character functions on unsigned char values, so bytes
 * above 127 are never passed as negative numbers.
 */
#include "audio/icy_headers.h"

#include <cctype>

namespace lumen::audio {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> HeaderLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        // A bare CR ends a line too: no header value may carry one.
        const size_t end = text.find_first_of("\r\n");
        const std::string_view line = Trim(text.substr(0, end));
        if (!line.empty()) lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string HeaderValue(const std::vector<std::string>& headers, std::string_view name) {
    for (const std::string& header : headers) {
        const std::string_view h = header;
        // The name must be followed directly by ':', so "icy-name : x" does not match, and neither
        // does "icy-name2: x" for "icy-name". HeaderLines has already removed trailing blanks, so
        // only the leading ones are trimmed here. An empty result means either no such header or
        // an empty value.
        if (StartsWithNoCase(h, name) && h.size() > name.size() && h[name.size()] == ':')
            return std::string(Trim(h.substr(name.size() + 1)));
    }
    return {};
}

}  // namespace lumen::audio
