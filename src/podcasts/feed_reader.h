// Fetching a podcast feed and its chapters. Both block the calling thread.
#pragma once

#include <string>
#include <vector>

#include "net/fetch_diagnostics.h"
#include "podcasts/feed_scan.h"

namespace lumen::podcasts {

// Fetches the feed (answering an authentication challenge with the user name and password
// when either is given; they are used for this request only and never written anywhere) and
// reads it with `ParseFeedText`. An empty answer gives false with the channel title and the
// counters untouched.
bool ParseFeed(const std::string& feed_url, const std::string& user_name,
               const std::string& password, std::string& channel_title,
               std::vector<PodcastEpisode>& episodes, net::FetchDiagnostics* diagnostics = nullptr);

// Fetches and reads a Podcasting 2.0 chapters document; false leaves `chapters` empty.
bool FetchPodcastChapters(const std::string& chapters_url, std::vector<PodcastChapter>& chapters);

}  // namespace lumen::podcasts
