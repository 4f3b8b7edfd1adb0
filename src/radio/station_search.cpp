/*
 * Runs the directory searches and stream lookups over HTTP, passing each fetched body to the
 * station_scan scanners. Host names come from the web configuration; Radio Browser and iHeartRadio
 * are reached over https, TuneIn over http, and playlist URLs are fetched as given.
 * ResolveStreamUrl and ListStreamOptions dispatch on the result's StationKind and then follow
 * playlist URLs through ResolvePlaylistUrl. The country list is one process-wide CountryState
 * guarded by its mutex: StartCountryListLoad marks it loading and starts a detached worker, and
 * LoadCountries fills it, clears the flag and calls back.
 */
#include "radio/station_search.h"

#include <mutex>
#include <system_error>
#include <thread>

#include "base/text_table.h"
#include "base/ui_port.h"
#include "net/http_client.h"
#include "net/url_encoding.h"
#include "net/web_config.h"

namespace lumen::radio {
namespace {

// Sent on the iHeartRadio requests only.
constexpr const char* kJsonAccept = "Accept: application/json\r\n";

// pathAndQuery must begin with "/" because it is appended straight after the host.
std::string HttpsOn(const std::string& host, const std::string& pathAndQuery) {
    return "https://" + host + pathAndQuery;
}

}  // namespace

bool SearchRadioBrowser(const std::string& query, const std::string& country,
                        std::vector<StationResult>& results) {
    results.clear();
    std::string url = HttpsOn(net::GetWebConfig().hosts.radioBrowser,
                              "/json/stations/search?limit=100&hidebroken=true");
    if (!query.empty()) url += "&name=" + net::UrlEncodeQuery(query);
    if (!country.empty()) {
        url += "&country=" + net::UrlEncodeQuery(country);
        // With a country but no name, the most-clicked stations come first: country "Germany"
        // alone adds &country=Germany&order=clickcount&reverse=true.
        if (query.empty()) url += "&order=clickcount&reverse=true";
    }
    results = ScanRadioBrowserStations(net::FetchUrlText(url));
    return !results.empty();
}

bool SearchTuneIn(const std::string& query, std::vector<StationResult>& results) {
    results.clear();
    const std::string url = "http://" + net::GetWebConfig().hosts.tuneIn +
                            "/Search.ashx?query=" + net::UrlEncodeQuery(query);
    results = ScanTuneInOutlines(net::FetchUrlText(url));
    return !results.empty();
}

bool SearchIHeart(const std::string& query, std::vector<StationResult>& results) {
    results.clear();
    const std::string host = net::GetWebConfig().hosts.iHeart;
    const std::string encoded = net::UrlEncodeQuery(query);
    std::string text = net::FetchUrlText(
        HttpsOn(host, "/api/v2/content/liveStations?countryCode=US&limit=20&q=" + encoded),
        kJsonAccept);
    // The second search endpoint is asked when the first answer is empty or lacks "hits"; its
    // answer is scanned without any further check.
    if (text.empty() || !HasIHeartHits(text)) {
        text = net::FetchUrlText(
            HttpsOn(host, "/api/v3/search/all?keywords=" + encoded + "&startIndex=0&maxRows=20"),
            kJsonAccept);
    }
    results = ScanIHeartStations(text);
    return !results.empty();
}

std::string ResolvePlaylistUrl(const std::string& url) {
    std::string current = url;
    // At most three fetches: a.pls leading to b.m3u leading to c.pls returns c.pls itself, since
    // the loop ends before fetching it.
    for (int pass = 0; pass < 3; ++pass) {
        const std::string body = net::FetchUrlText(current);
        if (body.empty()) return {};
        std::string found = FirstStreamInPlaylist(body);
        if (found.empty()) return {};
        if (!IsPlaylistUrl(found)) return found;
        current = std::move(found);
    }
    return current;
}

std::string IHeartStreamUrl(const std::string& stationId) {
    const std::string text = net::FetchUrlText(
        HttpsOn(net::GetWebConfig().hosts.iHeart, "/api/v2/content/liveStations/" + stationId),
        kJsonAccept);
    return ScanIHeartStreamUrl(text);
}

std::vector<StreamOption> IHeartStreamOptions(const std::string& stationId) {
    const std::string text = net::FetchUrlText(
        HttpsOn(net::GetWebConfig().hosts.iHeart, "/api/v2/content/liveStations/" + stationId),
        kJsonAccept);
    return ScanIHeartStreamOptions(text);
}

std::vector<StreamOption> TuneInStreamOptions(const std::string& url) {
    const std::string body = net::FetchUrlText(url);
    if (body.empty()) return {};
    std::vector<StreamOption> options = ParsePlaylistOptions(body);
    // A single option that is itself a playlist is fetched once more and replaced by its entries,
    // unless that inner fetch or parse yields nothing.
    if (options.size() == 1 && IsPlaylistUrl(options.front().url)) {
        const std::string inner = net::FetchUrlText(options.front().url);
        if (!inner.empty()) {
            std::vector<StreamOption> nested = ParsePlaylistOptions(inner);
            if (!nested.empty()) options = std::move(nested);
        }
    }
    std::vector<StreamOption> kept;
    for (StreamOption& option : options) {
        // Remaining playlist URLs and repeated URLs are dropped, keeping the first occurrence's
        // label.
        if (IsPlaylistUrl(option.url)) continue;
        bool listed = false;
        for (const StreamOption& other : kept) listed = listed || other.url == option.url;
        if (!listed) kept.push_back(std::move(option));
    }
    return kept;
}

std::string ResolveStreamUrl(const StationResult& result) {
    std::string url;
    switch (result.kind) {
        case StationKind::TuneInLink:
            url = ResolvePlaylistUrl(result.url);
            break;
        case StationKind::IHeartStation:
            url = IHeartStreamUrl(result.stationId);
            break;
        case StationKind::Direct:
            url = result.url;
            break;
    }
    // A URL that still names a playlist is followed once more; if that gives nothing, the
    // unresolved URL is returned rather than an empty one.
    if (!url.empty() && IsPlaylistUrl(url)) {
        std::string resolved = ResolvePlaylistUrl(url);
        if (!resolved.empty()) url = std::move(resolved);
    }
    return url;
}

std::vector<StreamOption> ListStreamOptions(const StationResult& result) {
    std::vector<StreamOption> options;
    switch (result.kind) {
        case StationKind::TuneInLink:
            options = TuneInStreamOptions(result.url);
            break;
        case StationKind::IHeartStation:
            options = IHeartStreamOptions(result.stationId);
            break;
        case StationKind::Direct:
            if (!result.url.empty()) options.push_back({result.url, "Stream"});
            break;
    }
    // Each playlist option is resolved separately, and an option whose resolution fails keeps its
    // playlist URL.
    for (StreamOption& option : options) {
        if (!IsPlaylistUrl(option.url)) continue;
        std::string resolved = ResolvePlaylistUrl(option.url);
        if (!resolved.empty()) option.url = std::move(resolved);
    }
    return options;
}

std::string ChooseStreamOption(const std::vector<StreamOption>& options, UiPort& ui) {
    if (options.empty()) return {};
    if (options.size() == 1) return options.front().url;
    std::vector<PopupMenuItem> items;
    // Commands are numbered from 1 so that the check below treats 0, or any other number outside 1
    // to n, as no choice.
    for (std::size_t i = 0; i < options.size(); ++i)
        items.push_back({options[i].label, static_cast<int>(i + 1), false});
    const int chosen = ui.ShowPopupMenu(text::LookUpText("Choose a stream"), items);
    if (chosen < 1 || chosen > static_cast<int>(options.size())) return {};
    return options[static_cast<std::size_t>(chosen - 1)].url;
}

// ---- Country list ------------------------------------------------------------------------

namespace {

// loaded and loading are read and written only under mutex; names is filled once per load.
struct CountryState {
    std::mutex mutex;
    std::vector<std::string> names;
    bool loaded = false;
    bool loading = false;
};

// Never destroyed: a detached worker may still finish while the process exits.
CountryState& Countries() {
    static CountryState* state = new CountryState();
    return *state;
}

void LoadCountries(std::function<void()> onLoaded) {
    const std::string text = net::FetchUrlText(
        HttpsOn(net::GetWebConfig().hosts.radioBrowser,
                "/json/countries?hidebroken=true&order=stationcount&reverse=true"));
    std::vector<std::string> names = ScanCountryNames(text);
    {
        CountryState& state = Countries();
        std::lock_guard lock(state.mutex);
        state.names.insert(state.names.end(), names.begin(), names.end());
        // loaded is set even when the fetch gave no names, so no new load starts until
        // ResetCountryList.
        state.loaded = true;
        state.loading = false;
    }
    // Called after the lock is released, so the callback may itself call CountryList or
    // CountriesLoaded without deadlocking on the non-recursive mutex.
    if (onLoaded) onLoaded();
}

}  // namespace

bool StartCountryListLoad(std::function<void()> onLoaded) {
    CountryState& state = Countries();
    {
        std::lock_guard lock(state.mutex);
        // Only one worker can be started per load, and none after a completed load.
        if (state.loaded || state.loading) return false;
        state.loading = true;
    }
    try {
        std::thread(LoadCountries, std::move(onLoaded)).detach();
    } catch (const std::system_error&) {
        std::lock_guard lock(state.mutex);
        state.loading = false;
        return false;
    }
    return true;
}

bool CountriesLoaded() {
    CountryState& state = Countries();
    std::lock_guard lock(state.mutex);
    return state.loaded;
}

bool CountriesLoading() {
    CountryState& state = Countries();
    std::lock_guard lock(state.mutex);
    return state.loading;
}

std::vector<std::string> CountryList() {
    CountryState& state = Countries();
    std::lock_guard lock(state.mutex);
    // Returns a copy taken under the lock, so callers never touch the shared vector.
    return state.names;
}

std::vector<std::string> CountryComboEntries() {
    // "(Any)" takes index 0, so each country sits one place after its CountryList index.
    std::vector<std::string> entries{"(Any)"};
    const std::vector<std::string> names = CountryList();
    entries.insert(entries.end(), names.begin(), names.end());
    return entries;
}

void ResetCountryList() {
    CountryState& state = Countries();
    std::lock_guard lock(state.mutex);
    state.names.clear();
    state.loaded = false;
    state.loading = false;
}

}  // namespace lumen::radio
