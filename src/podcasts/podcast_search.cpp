/*
 * Runs a podcast search over HTTP. It builds the query URL from the configured iTunes host,
 * fetches the answer and scans it; an empty answer or no results give false.
 */
#include "podcasts/podcast_search.h"

#include "net/http_client.h"
#include "net/web_config.h"

namespace lumen::podcasts {

bool SearchPodcasts(const std::string& term, std::vector<PodcastSearchResult>& results) {
    results.clear();
    const std::string url = "https://" + net::GetWebConfig().hosts.itunes +
                            "/search?term=" + EncodeSearchTerm(term) + "&media=podcast&limit=25";
    const std::string text = net::HttpGetText(url);
    if (text.empty()) return false;
    results = ScanPodcastSearchResults(text);
    return !results.empty();
}

}  // namespace lumen::podcasts
