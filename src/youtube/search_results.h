// Search results and the text scanning that finds them: yt-dlp's JSON lines, the Data API's
// answer, and links to videos, playlists and channels.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumen::youtube {

struct SearchResult {
    std::string id;
    std::string title;
    std::string channel;
    std::string duration;
};

// The entry as the results list shows it: title, " - " channel, " [" duration "]".
std::string ResultEntryText(const SearchResult& result);

// The quoted string after `"key"` and its colon, read from the raw text without parsing the
// JSON (so a key whose value is a number yields the next quoted string). Escapes decoded:
// \n as a space, \" \\ \/ \t and \uXXXX (surrogate pairs joined); others are kept as written.
std::string JsonStringValue(std::string_view text, std::string_view key);
// The first non-empty JsonStringValue of `keys`.
std::string JsonFirstStringValue(std::string_view text, const std::vector<std::string_view>& keys);

// yt-dlp's --dump-json output, one object a line; lines not starting with "{" are skipped, and
// so are entries without an id or a title.
std::vector<SearchResult> ParseYtdlpResults(std::string_view output);
// The Data API's search answer. `ok` is false when it holds no "items".
std::vector<SearchResult> ParseApiResults(std::string_view answer, bool& ok);

struct YouTubeLink {
    std::string id;  // empty: no video, playlist or channel found
    bool is_playlist = false;
    bool is_channel = false;
};

// The text names the video site (its domain or its short-link domain).
bool IsYouTubeLink(std::string_view text);
YouTubeLink ParseYouTubeLink(std::string_view text);

}  // namespace lumen::youtube
