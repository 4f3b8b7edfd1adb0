// Searching the three station directories and turning a result into a playable stream URL.
// Every call blocks its thread on the network (the radio dialog calls them with the wait
// cursor up); an empty answer means nothing was found.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "radio/station_scan.h"

namespace lumen {
class UiPort;
}

namespace lumen::radio {

// Source names in the order of the dialog's "Source" box.
inline constexpr const char* kStationSources[] = {"RadioBrowser", "TuneIn", "iHeartRadio"};

// Each clears `results` first; true when at least one station was listed.
bool SearchRadioBrowser(const std::string& query, const std::string& country,
                        std::vector<StationResult>& results);
bool SearchTuneIn(const std::string& query, std::vector<StationResult>& results);
bool SearchIHeart(const std::string& query, std::vector<StationResult>& results);

// Follows playlist files (at most three levels); empty when a fetch or a playlist gives nothing.
std::string ResolvePlaylistUrl(const std::string& url);
std::string IHeartStreamUrl(const std::string& station_id);
std::vector<StreamOption> IHeartStreamOptions(const std::string& station_id);
std::vector<StreamOption> TuneInStreamOptions(const std::string& url);

// One stream URL for the result, empty when none could be found.
std::string ResolveStreamUrl(const StationResult& result);
// Every stream the result offers, playlist files resolved; possibly empty.
std::vector<StreamOption> ListStreamOptions(const StationResult& result);
// One option: its URL, no question asked. Several: a pop-up menu of their labels (commands
// 1 ... n); empty when the menu is dismissed or there is no option.
std::string ChooseStreamOption(const std::vector<StreamOption>& options, UiPort& ui);

// ---- The Radio Browser country list, loaded once per run on a worker thread ---------------

// Starts the worker unless the list is loaded or loading. `on_loaded` runs on the worker when
// it is done (also after a failed fetch, with an empty list); the dialog posts itself its
// refill message from it, and should ignore it when it has closed meanwhile.
// False when no worker was started.
bool StartCountryListLoad(std::function<void()> on_loaded);
bool CountriesLoaded();
bool CountriesLoading();
std::vector<std::string> CountryList();
// "(Any)" followed by every country, for the dialog's country box.
std::vector<std::string> CountryComboEntries();
// Tests only: forget the list (no worker may be running).
void ResetCountryList();

}  // namespace lumen::radio
