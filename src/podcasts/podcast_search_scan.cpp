/*
 * Pulls podcast results out of a search answer by finding each "collectionName" key and reading
 * quoted values near it. The name follows the key directly. The feed URL and the artist are
 * searched for in a window around the key, so they are found on either side of it.
 */
#include "net/url_encoding.h"
#include "net/utf8_text.h"
#include "podcasts/podcast_search.h"

namespace lumen::podcasts {
namespace {

constexpr std::size_t kNpos = std::string_view::npos;
constexpr std::string_view kCollectionKey = "\"collectionName\"";

// key, then ":", then the text between the next two double quotes; empty when a step fails.
std::string QuotedValueAfter(std::string_view text, std::size_t from) {
    // Only the first colon at or after `from` counts, so the key must be the next thing followed
    // by a colon.
    const std::size_t colon = text.find(':', from);
    if (colon == kNpos) return {};
    const std::size_t open = text.find('"', colon);
    if (open == kNpos) return {};
    const std::size_t close = text.find('"', open + 1);
    if (close == kNpos) return {};
    return std::string(text.substr(open + 1, close - open - 1));
}

std::string FieldInWindow(std::string_view window, std::string_view quoted_key) {
    const std::size_t at = window.find(quoted_key);
    if (at == kNpos) return {};
    return QuotedValueAfter(window, at);
}

}  // namespace

// The directory takes the same form-style encoding as the station searches.
std::string EncodeSearchTerm(std::string_view term) {
    return net::UrlEncodeQuery(term);
}

std::vector<PodcastSearchResult> ScanPodcastSearchResults(std::string_view text) {
    std::vector<PodcastSearchResult> results;
    std::size_t pos = 0;
    while (true) {
        const std::size_t key = text.find(kCollectionKey, pos);
        if (key == kNpos) break;
        PodcastSearchResult result;
        result.name = QuotedValueAfter(text, key);
        const std::size_t window_start = net::Utf8Back(text, key, 500);
        const std::size_t window_end = net::Utf8Forward(text, key, 1000);
        // Only the first feedUrl and the first artistName inside the window are taken.
        const std::string_view window = text.substr(window_start, window_end - window_start);
        result.feed_url = FieldInWindow(window, "\"feedUrl\"");
        result.artist = FieldInWindow(window, "\"artistName\"");
        if (!result.name.empty() && !result.feed_url.empty()) results.push_back(std::move(result));
        // Resuming one character past the key means each collectionName key yields at most one
        // result.
        pos = key + 1;
    }
    return results;
}

}  // namespace lumen::podcasts
