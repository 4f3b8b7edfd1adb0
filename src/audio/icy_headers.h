// Response headers of network streams as tag entries: "name: value" strings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumen::audio {

// One entry per non-empty line of `text` (lines end with LF, CRLF or a bare CR), blanks
// trimmed.
std::vector<std::string> HeaderLines(std::string_view text);
// The value of the first entry named `name` (case-insensitive), leading blanks removed; empty
// when there is none.
std::string HeaderValue(const std::vector<std::string>& headers, std::string_view name);

}  // namespace lumen::audio
