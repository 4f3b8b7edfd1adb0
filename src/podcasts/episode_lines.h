// How the podcasts dialog shows an episode in its list, and a search result.
#pragma once

#include <string>
#include <string_view>

#include "podcasts/feed_scan.h"
#include "podcasts/podcast_search.h"

namespace lumen::podcasts {

// The description without tags and with a few entities decoded, leading blanks removed; more
// than 150 characters become the first 147 and "...".
std::string DescriptionExcerpt(std::string_view html);
// The title; " (" + the 11 characters 2 after the date's comma + ")" when the date has them
// ("Mon, 02 Jan 2006 ..." gives "02 Jan 2006"); " - " + the excerpt when there is one.
std::string EpisodeLine(const PodcastEpisode& episode);
// The collection name, and " - " + the artist when known.
std::string SearchResultLine(const PodcastSearchResult& result);

}  // namespace lumen::podcasts
