/*
 * Runs YouTube searches through the Data API when a key is given and through yt-dlp otherwise or
 * when the API fails; playlists are listed only through yt-dlp. The host bases live in one shared
 * YouTubeHosts behind a mutex and are read each time a URL is built. yt-dlp paging has no real
 * token: kYtdlpPageToken marks it, and each further page reruns the search with a larger count and
 * drops ids already shown. SearchSession carries the list, query, token and count between pages:
 * BeginSearch or BeginPlaylist resets it and builds the first request, TakeFirstPage stores the
 * answer, MoreRequest builds the next request and TakeMore appends to the list.
 */
#include "youtube/youtube_search.h"

#include <algorithm>
#include <mutex>

#include "base/log.h"
#include "net/http_client.h"
#include "youtube/command_text.h"
#include "youtube/ytdlp_runner.h"

namespace lumen::youtube {
namespace {

// Function-local statics are built on first use, so the mutex and hosts exist before any caller
// reaches them.
std::mutex& HostsMutex() {
    static std::mutex m;
    return m;
}
YouTubeHosts& Hosts() {
    static YouTubeHosts h;
    return h;
}

// The Data API's query encoding: UTF-8 bytes, unreserved ASCII kept, the rest as %XX.
std::string UrlEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // A space (0x20) becomes "%20", and each UTF-8 byte of a non-ASCII character is
            // encoded on its own.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

SearchPage RunListing(const std::string& target, const std::atomic<bool>* cancel) {
    SearchPage page;
    // "--" ends the options: nothing in the query can become one.
    const std::string output = RunYtdlp({"--flat-playlist", "--dump-json", "--", target}, cancel);
    // Empty output means failure, and ok also needs at least one parsed result.
    if (output.empty()) return page;
    page.results = ParseYtdlpResults(output);
    page.ok = !page.results.empty();
    return page;
}

}  // namespace

YouTubeHosts GetYouTubeHosts() {
    std::lock_guard lock(HostsMutex());
    // A copy is returned, so a caller keeps a consistent set of hosts even if SetYouTubeHosts runs
    // meanwhile.
    return Hosts();
}

void SetYouTubeHosts(const YouTubeHosts& hosts) {
    std::lock_guard lock(HostsMutex());
    Hosts() = hosts;
}

std::string WatchPageUrl(const std::string& id) {
    return GetYouTubeHosts().web_base + "/watch?v=" + SanitizeCommandText(id);
}

std::string PlaylistPageUrl(const std::string& id) {
    return GetYouTubeHosts().web_base + "/playlist?list=" + SanitizeCommandText(id);
}

SearchPage ApiSearch(const std::string& api_key, const std::string& query,
                     const std::string& page_token) {
    SearchPage page;
    // Without a key the page stays not ok, which sends YouTubeSearch on to yt-dlp.
    if (api_key.empty()) return page;
    std::string url =
        GetYouTubeHosts().api_base +
        "/youtube/v3/search?part=snippet&type=video&maxResults=25&q=" + UrlEncode(query) +
        "&key=" + UrlEncode(api_key);
    if (!page_token.empty()) url += "&pageToken=" + UrlEncode(page_token);
    const std::string answer = net::FetchApiText(url);
    if (answer.empty()) return page;
    // The token is read even when nothing parses; ok alone decides whether the page is used.
    page.next_token = JsonStringValue(answer, "nextPageToken");
    bool has_items = false;
    page.results = ParseApiResults(answer, has_items);
    page.ok = has_items && !page.results.empty();
    return page;
}

SearchPage YtdlpSearch(const std::string& query, int count, const std::atomic<bool>* cancel) {
    // A count of 20 and the query "cats" give the target "ytsearch20:cats".
    return RunListing("ytsearch" + std::to_string(count) + ":" + SanitizeCommandText(query),
                      cancel);
}

SearchPage FetchPlaylist(const std::string& playlist_id, const std::atomic<bool>* cancel) {
    SearchPage page = RunListing(PlaylistPageUrl(playlist_id), cancel);
    // A playlist comes back from one run, so no further page is offered.
    page.next_token.clear();
    return page;
}

SearchPage YouTubeSearch(const SearchRequest& request, const std::atomic<bool>* cancel) {
    Log("YT", "YouTubeSearch: API key " + std::string(request.api_key.empty() ? "no" : "yes") +
                  ", yt-dlp " + (IsYtdlpAvailable() ? "yes" : "no"));
    // The API is skipped once paging has moved to yt-dlp's token, since that token means nothing
    // to the API.
    if (!request.api_key.empty() && request.page_token != kYtdlpPageToken) {
        SearchPage page = ApiSearch(request.api_key, request.query, request.page_token);
        if (page.ok) return page;
        Log("YT", "API search failed; trying yt-dlp");
    }
    SearchPage failed;
    if (!IsYtdlpAvailable()) return failed;
    if (request.page_token.empty()) {
        SearchPage page = YtdlpSearch(request.query, kYtdlpPageSize, cancel);
        page.ytdlp_count = static_cast<int>(page.results.size());
        // A full page offers more; fewer than kYtdlpPageSize results ends paging.
        page.next_token = page.ytdlp_count >= kYtdlpPageSize ? kYtdlpPageToken : "";
        return page;
    }
    // Any other token here is an API token whose request just failed, and yt-dlp cannot continue
    // from it.
    if (request.page_token != kYtdlpPageToken) return failed;
    // yt-dlp has no start offset, so the search reruns with the count grown by one page, and
    // results already shown are then dropped by id.
    const int count = request.ytdlp_count + kYtdlpPageSize;
    SearchPage all = YtdlpSearch(request.query, count, cancel);
    if (all.results.empty()) return failed;
    SearchPage page;
    page.ok = true;
    // Seen ids also catch repeats within the new run.
    std::vector<std::string> seen = request.known_ids;
    for (auto& r : all.results) {
        if (std::find(seen.begin(), seen.end(), r.id) != seen.end()) continue;
        seen.push_back(r.id);
        page.results.push_back(std::move(r));
    }
    // The stored count is what was asked for, not what came back, so the next page grows from it.
    page.ytdlp_count = count;
    // A page with no new results ends paging.
    page.next_token = page.results.empty() ? "" : kYtdlpPageToken;
    return page;
}

SearchPage LoadMore(const SearchRequest& request, const std::atomic<bool>* cancel) {
    if (request.playlist) return FetchPlaylist(request.playlist_id, cancel);
    return YouTubeSearch(request, cancel);
}

void SearchSession::Clear() {
    results_.clear();
    last_query_.clear();
    next_token_.clear();
    playlist_mode_ = false;
    playlist_id_.clear();
    ytdlp_count_ = 0;
}

SearchRequest SearchSession::BeginSearch(const std::string& query, const std::string& api_key) {
    Clear();
    last_query_ = query;
    SearchRequest request;
    request.api_key = api_key;
    request.query = query;
    return request;
}

SearchRequest SearchSession::BeginPlaylist(const std::string& playlist_id) {
    Clear();
    playlist_mode_ = true;
    playlist_id_ = playlist_id;
    SearchRequest request;
    request.playlist = true;
    request.playlist_id = playlist_id;
    return request;
}

SearchRequest SearchSession::MoreRequest(const std::string& api_key) const {
    SearchRequest request;
    request.api_key = api_key;
    request.query = last_query_;
    request.page_token = next_token_;
    request.ytdlp_count = ytdlp_count_;
    request.playlist = playlist_mode_;
    request.playlist_id = playlist_id_;
    for (const auto& r : results_) request.known_ids.push_back(r.id);
    return request;
}

void SearchSession::TakeFirstPage(SearchPage page) {
    results_ = std::move(page.results);
    // Playlist mode never keeps a next token.
    next_token_ = playlist_mode_ ? "" : page.next_token;
    ytdlp_count_ = page.ytdlp_count;
}

std::size_t SearchSession::TakeMore(SearchPage page) {
    next_token_ = playlist_mode_ ? "" : page.next_token;
    // A page whose ytdlp_count is 0 or less leaves the stored count as it is.
    if (page.ytdlp_count > 0) ytdlp_count_ = page.ytdlp_count;
    const std::size_t added = page.results.size();
    for (auto& r : page.results) results_.push_back(std::move(r));
    // The return value is how many results this page added, not the new total.
    return added;
}

}  // namespace lumen::youtube
