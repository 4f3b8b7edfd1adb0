// What the radio dialog's Search tab does, without the window: reading the search fields,
// running the chosen directory's search, finding a result's streams, and playing a stream.
// The searches and look-ups block; the dialog runs them on a DirectoryTask.
#pragma once

#include <string>
#include <vector>

#include "radio/station_scan.h"

namespace lumen::radio {

// Indices of the dialog's "Source" box (see kStationSources).
enum class StationSource { kRadioBrowser = 0, kTuneIn = 1, kIHeart = 2 };

struct DirectorySearch {
    StationSource source = StationSource::kRadioBrowser;
    std::string query;
    std::string country;  // Radio Browser only; already without "(Any)"
};

// The search the fields ask for: the text of the country box counts only for Radio Browser,
// and "(Any)" counts as no country. False (nothing to search) when text and country are both
// empty: the caller announces "Enter a search term".
bool ReadDirectorySearch(int source_index, const std::string& query,
                         const std::string& country_text, DirectorySearch& search);

// Runs the search (blocking); the stations found, in the directory's order.
std::vector<StationResult> RunDirectorySearch(const DirectorySearch& search);
// "Found %d stations" with the count, or "No stations found".
std::string SearchOutcomeText(std::size_t count);

// The streams a result offers (blocking): the options of a TuneIn or iHeartRadio station, or
// the one stream a Radio Browser entry resolves to. Empty when none was found.
std::vector<StreamOption> FindResultStreams(const StationResult& result);

// Replaces the play queue with the stream and plays it.
void PlayStream(const std::string& url);

}  // namespace lumen::radio
