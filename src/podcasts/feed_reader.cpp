#include "podcasts/feed_reader.h"

#include "net/http_client.h"

namespace lumen::podcasts {

bool ParseFeed(const std::string& feedUrl, const std::string& userName, const std::string& password,
               std::string& channelTitle, std::vector<PodcastEpisode>& episodes,
               net::FetchDiagnostics* diagnostics) {
    episodes.clear();
    const std::string text =
        net::HttpGetTextWithCredentials(feedUrl, userName, password, diagnostics);
    if (text.empty()) return false;
    return ParseFeedText(text, channelTitle, episodes, diagnostics);
}

bool FetchPodcastChapters(const std::string& chaptersUrl, std::vector<PodcastChapter>& chapters) {
    chapters.clear();
    if (chaptersUrl.empty()) return false;
    const std::string text = net::HttpGetText(chaptersUrl);
    return ParseChaptersText(text, chapters);
}

}  // namespace lumen::podcasts
