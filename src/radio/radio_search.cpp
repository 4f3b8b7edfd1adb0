/*
 * Connects the Search tab's fields to the station directories. It reads the fields into a
 * DirectorySearch, dispatches it to the chosen source's search function, and turns a picked result
 * into playable stream options. Direct entries resolve to one URL; other entries list their
 * options.
 */
#include "radio/radio_search.h"

#include "base/text_table.h"
#include "playlist/playlist.h"
#include "radio/station_search.h"

namespace lumen::radio {

bool ReadDirectorySearch(int source_index, const std::string& query,
                         const std::string& country_text, DirectorySearch& search) {
    search = DirectorySearch{};
    // Any index other than TuneIn's or iHeartRadio's, out-of-range ones included, leaves Radio
    // Browser as the source.
    if (source_index == static_cast<int>(StationSource::kTuneIn))
        search.source = StationSource::kTuneIn;
    else if (source_index == static_cast<int>(StationSource::kIHeart))
        search.source = StationSource::kIHeart;
    search.query = query;
    if (search.source == StationSource::kRadioBrowser && country_text != "(Any)")
        search.country = country_text;
    // The query is not trimmed, so a query of only spaces still counts as something to search.
    return !search.query.empty() || !search.country.empty();
}

std::vector<StationResult> RunDirectorySearch(const DirectorySearch& search) {
    std::vector<StationResult> results;
    switch (search.source) {
        case StationSource::kRadioBrowser:
            SearchRadioBrowser(search.query, search.country, results);
            break;
        case StationSource::kTuneIn:
            SearchTuneIn(search.query, results);
            break;
        case StationSource::kIHeart:
            SearchIHeart(search.query, results);
            break;
    }
    return results;
}

std::string SearchOutcomeText(std::size_t count) {
    if (count == 0) return text::LookUpTextUtf8("No stations found");
    return text::LookUpCounted("Found %d stations", {static_cast<long long>(count)});
}

std::vector<StreamOption> FindResultStreams(const StationResult& result) {
    if (result.kind != StationKind::kDirect) return ListStreamOptions(result);
    const std::string url = ResolveStreamUrl(result);
    if (url.empty()) return {};
    // The single option takes the result's name as its label.
    return {StreamOption{url, result.name}};
}

void PlayStream(const std::string& url) {
    // An empty URL, as from a failed look-up, leaves the queue untouched.
    if (url.empty()) return;
    playlist::ReplacePlaylist({url});
    playlist::PlayItem(0, true);
}

}  // namespace lumen::radio
