// Finding podcasts through the iTunes Search API. The answer is scanned for three fields with
// fixed substring rules rather than parsed as JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumen::podcasts {

struct PodcastSearchResult {
    std::string name;       // collectionName, never empty
    std::string feed_url;   // never empty
    std::string image_url;  // always empty: subscriptions are stored without an image
    std::string artist;     // artistName, may be empty
};

// UTF-8 bytes: letters, digits, - . _ ~ copied, space to "+", every other byte %XX upper case.
std::string EncodeSearchTerm(std::string_view term);

// Results of an answer, in answer order. Artist and feed URL are taken from within 500
// characters before and 1000 after each collectionName key.
std::vector<PodcastSearchResult> ScanPodcastSearchResults(std::string_view text);

// Asks for at most 25 podcasts; `results` is emptied first. True when one or more were listed.
bool SearchPodcasts(const std::string& term, std::vector<PodcastSearchResult>& results);

}  // namespace lumen::podcasts
