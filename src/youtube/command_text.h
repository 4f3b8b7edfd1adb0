// Making text safe for yt-dlp: for its argument list and for the file names it writes.
#pragma once

#include <string>
#include <string_view>

namespace lumen::youtube {

// Removes every '"', '%', '&', '<', '>', '^' and '|'. Every query, video id, playlist id and
// address given to yt-dlp passes through it first.
std::string SanitizeCommandText(std::string_view text);

// A title as a file name: '"', '*', '/', ':', '<', '>', '?', '\' and '|' become spaces,
// characters below 32 go, white space is trimmed at both ends, at most 150 characters are
// kept; "video" when nothing is left.
std::string SafeVideoFileName(std::string_view title);

}  // namespace lumen::youtube
