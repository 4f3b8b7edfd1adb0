/*
 * Pulls search results and link parts out of raw text by string searching rather than JSON
 * parsing. JsonStringValue finds a quoted key, takes the next quoted string while honouring
 * escaped quotes, and decodes it with DecodeValue. ParseYtdlpResults applies it line by line to
 * yt-dlp output, and ParseApiResults cuts the API answer into one slice per "videoId".
 * ParseYouTubeLink tries the playlist, channel, watch and short-link forms in a fixed order and
 * takes the id up to the next stop character.
 */
#include "youtube/search_results.h"

#include <cstdint>

#include "base/ascii_text.h"
#include "net/utf8_text.h"
#include "net/video_site.h"

namespace lumen::youtube {
namespace {

// -1 marks a character that is not hexadecimal, which makes Hex4 reject the whole escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hexadecimal digits at `pos`, or -1.
long Hex4(std::string_view text, std::size_t pos) {
    // Bounds are checked before reading, so an escape cut off at the end yields -1; "00ff" gives
    // 255.
    if (pos + 4 > text.size()) return -1;
    long value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const int digit = HexValue(text[pos + i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

std::string DecodeValue(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A lone backslash at the very end is copied as it is.
        if (raw[i] != '\\' || i + 1 >= raw.size()) {
            out.push_back(raw[i]);
            continue;
        }
        const char next = raw[i + 1];
        // Newline and tab escapes become spaces, so these escapes never put a line break into the
        // decoded text.
        if (next == 'n') {
            out.push_back(' ');
            ++i;
        } else if (next == '"' || next == '\\' || next == '/') {
            out.push_back(next);
            ++i;
        } else if (next == 't') {
            out.push_back(' ');
            ++i;
        } else if (next == 'u' && Hex4(raw, i + 2) >= 0) {
            long code = Hex4(raw, i + 2);
            // i now sits on the last hex digit, and the loop's ++i steps past it.
            i += 5;
            // A high surrogate joins a following low-surrogate escape; D83D then DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (code >= 0xD800 && code <= 0xDBFF && i + 6 < raw.size() && raw[i + 1] == '\\' &&
                raw[i + 2] == 'u') {
                const long low = Hex4(raw, i + 3);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                }
            }
            // An unpaired surrogate is handed to EncodeUtf8 as it stands.
            out += net::EncodeUtf8(static_cast<std::uint32_t>(code));
        } else {
            // An unknown escape keeps its backslash and copies the next character on the following
            // pass, so "\x" stays "\x".
            out.push_back('\\');
        }
    }
    return out;
}

// Text up to the first of `stops` (or the end).
std::string UpTo(std::string_view text, std::string_view stops) {
    // When no stop is found, end is npos and substr takes the rest.
    const std::size_t end = text.find_first_of(stops);
    return std::string(text.substr(0, end));
}

}  // namespace

// Title "Song", channel "Band" and duration "3:05" give "Song - Band [3:05]"; empty parts are left
// out.
std::string ResultEntryText(const SearchResult& result) {
    std::string text = result.title;
    if (!result.channel.empty()) text += " - " + result.channel;
    if (!result.duration.empty()) text += " [" + result.duration + "]";
    return text;
}

std::string JsonStringValue(std::string_view text, std::string_view key) {
    const std::string quoted = "\"" + std::string(key) + "\"";
    // Only the first place the quoted key appears is used, even when it sits inside another value.
    const std::size_t at = text.find(quoted);
    if (at == std::string_view::npos) return {};
    const std::size_t colon = text.find(':', at + quoted.size());
    if (colon == std::string_view::npos) return {};
    const std::size_t open = text.find('"', colon + 1);
    if (open == std::string_view::npos) return {};
    std::size_t close = open + 1;
    while (close < text.size()) {
        if (text[close] == '"') {
            // Closing unless escaped by an odd number of backslashes.
            std::size_t slashes = 0;
            while (close - slashes > open + 1 && text[close - slashes - 1] == '\\') ++slashes;
            // One backslash before the quote keeps scanning; two mean an escaped backslash, so the
            // quote closes the string.
            if (slashes % 2 == 0) break;
        }
        ++close;
    }
    // An unterminated string runs to the end of the text.
    return DecodeValue(text.substr(open + 1, close - open - 1));
}

std::string JsonFirstStringValue(std::string_view text, const std::vector<std::string_view>& keys) {
    for (const auto key : keys) {
        std::string value = JsonStringValue(text, key);
        // An empty value counts as absent, so the next key is tried.
        if (!value.empty()) return value;
    }
    return {};
}

std::vector<SearchResult> ParseYtdlpResults(std::string_view output) {
    std::vector<SearchResult> results;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string_view::npos) end = output.size();
        std::string_view line = output.substr(start, end - start);
        // start moves past the newline before any continue, so a skipped line cannot loop forever.
        start = end + 1;
        // Removing a trailing '\r' handles CRLF output.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() != '{') continue;
        SearchResult r;
        r.id = JsonFirstStringValue(line, {"id", "video_id", "display_id"});
        r.title = JsonFirstStringValue(line, {"title", "fulltitle"});
        r.channel =
            JsonFirstStringValue(line, {"channel", "uploader", "uploader_id", "channel_id"});
        r.duration = JsonFirstStringValue(line, {"duration_string", "duration"});
        // Entries missing either an id or a title are dropped silently.
        if (!r.id.empty() && !r.title.empty()) results.push_back(std::move(r));
    }
    return results;
}

std::vector<SearchResult> ParseApiResults(std::string_view answer, bool& ok) {
    std::vector<SearchResult> results;
    const std::size_t items = answer.find("\"items\"");
    // ok only means the key is present; an answer with "items" but no ids still sets ok and
    // returns no results.
    ok = items != std::string_view::npos;
    if (!ok) return results;
    constexpr std::string_view kVideoId = "\"videoId\"";
    std::size_t at = answer.find(kVideoId, items);
    while (at != std::string_view::npos) {
        // Searching from at + 10 steps past the current 9-character quoted key, so the same match
        // is not found again.
        const std::size_t next = answer.find(kVideoId, at + 10);
        SearchResult r;
        // The id is read from at most 500 characters after the key, so a missing value cannot pull
        // in a string far away.
        r.id = JsonStringValue(answer.substr(at, 500), "videoId");
        // The snippet of the same item: between this id and the next one.
        const std::string_view item =
            answer.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
        // The snippet is searched only inside this item's slice, so one item's title cannot come
        // from the next.
        const std::size_t snippet = item.find("\"snippet\"");
        if (snippet != std::string_view::npos) {
            r.title = JsonStringValue(item.substr(snippet), "title");
            r.channel = JsonStringValue(item.substr(snippet), "channelTitle");
        }
        if (!r.id.empty() && !r.title.empty()) results.push_back(std::move(r));
        at = next;
    }
    return results;
}

bool IsYouTubeLink(std::string_view text) {
    // The domain is matched case-insensitively anywhere in the text.
    const std::string lower = AsciiLower(text);
    return lower.find(net::kVideoSiteDomain) != std::string::npos ||
           lower.find(net::kVideoSiteShortDomain) != std::string::npos;
}

YouTubeLink ParseYouTubeLink(std::string_view text) {
    YouTubeLink link;
    // list= wins over every other form, so a watch link that carries a list is treated as the
    // playlist.
    if (const std::size_t at = text.find("list="); at != std::string_view::npos) {
        link.id = UpTo(text.substr(at + 5), "&# ");
        link.is_playlist = true;
        return link;
    }
    for (std::string_view marker : {std::string_view("/channel/"), std::string_view("/@")}) {
        if (const std::size_t at = text.find(marker); at != std::string_view::npos) {
            // The channel id or handle runs to the next '/', '?', '#' or space.
            link.id = UpTo(text.substr(at + marker.size()), "/?# ");
            link.is_channel = true;
            return link;
        }
    }
    if (const std::size_t at = text.find("v="); at != std::string_view::npos) {
        // The watch id runs to the next '&', '#' or space: "v=abc&t=5" gives "abc".
        link.id = UpTo(text.substr(at + 2), "&# ");
        return link;
    }
    const std::string short_prefix = std::string(net::kVideoSiteShortDomain) + "/";
    if (const std::size_t at = text.find(short_prefix); at != std::string_view::npos) {
        // A short link carries the id as its path, ended by a query, a fragment or a space.
        link.id = UpTo(text.substr(at + short_prefix.size()), "?# ");
    }
    // When no form is found, the id is empty and both flags are false.
    return link;
}

}  // namespace lumen::youtube
