#include "net/url_encoding.h"
#include "net/utf8_text.h"
#include "podcasts/podcast_search.h"

namespace lumen::podcasts {
namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view kCollectionKey = "\"collectionName\"";

// key, then ":", then the text between the next two double quotes; empty when a step fails.
std::string QuotedValueAfter(std::string_view text, std::size_t from) {
    const std::size_t colon = text.find(':', from);
    if (colon == npos) return {};
    const std::size_t open = text.find('"', colon);
    if (open == npos) return {};
    const std::size_t close = text.find('"', open + 1);
    if (close == npos) return {};
    return std::string(text.substr(open + 1, close - open - 1));
}

std::string FieldInWindow(std::string_view window, std::string_view quotedKey) {
    const std::size_t at = window.find(quotedKey);
    if (at == npos) return {};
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
        if (key == npos) break;
        PodcastSearchResult result;
        result.name = QuotedValueAfter(text, key);
        const std::size_t windowStart = net::Utf8Back(text, key, 500);
        const std::size_t windowEnd = net::Utf8Forward(text, key, 1000);
        const std::string_view window = text.substr(windowStart, windowEnd - windowStart);
        result.feedUrl = FieldInWindow(window, "\"feedUrl\"");
        result.artist = FieldInWindow(window, "\"artistName\"");
        if (!result.name.empty() && !result.feedUrl.empty()) results.push_back(std::move(result));
        pos = key + 1;
    }
    return results;
}

}  // namespace lumen::podcasts
