#include "podcasts/feed_reader.h"

#include "net/http_client.h"

namespace lumen::podcasts {

bool ParseFeed(const std::string& feed_url, const std::string& user_name,
               const std::string& password, std::string& channel_title,
               std::vector<PodcastEpisode>& episodes, net::FetchDiagnostics* diagnostics) {
    episodes.clear();
    const std::string text =
        net::HttpGetTextWithCredentials(feed_url, user_name, password, diagnostics);
    if (text.empty()) return false;
    return ParseFeedText(text, channel_title, episodes, diagnostics);
}

bool FetchPodcastChapters(const std::string& chapters_url, std::vector<PodcastChapter>& chapters) {
    chapters.clear();
    if (chapters_url.empty()) return false;
    const std::string text = net::HttpGetText(chapters_url);
    return ParseChaptersText(text, chapters);
}

}  // namespace lumen::podcasts
