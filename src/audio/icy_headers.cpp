#include "audio/icy_headers.h"

#include "base/ascii_text.h"

namespace lumen::audio {

std::vector<std::string> HeaderLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        // A bare CR ends a line too: no header value may carry one.
        const size_t end = text.find_first_of("\r\n");
        const std::string_view line = TrimAscii(text.substr(0, end));
        if (!line.empty()) lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string HeaderValue(const std::vector<std::string>& headers, std::string_view name) {
    for (const std::string& header : headers) {
        const std::string_view h = header;
        if (StartsWithIgnoreCase(h, name) && h.size() > name.size() && h[name.size()] == ':')
            return std::string(TrimAscii(h.substr(name.size() + 1)));
    }
    return {};
}

}  // namespace lumen::audio
