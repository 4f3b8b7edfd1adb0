// The searches behind the YouTube window: the Data API when a key is set, yt-dlp's own search
// otherwise or when the API fails, playlists through yt-dlp. Each call blocks its thread (the
// window runs them on a worker); the window's state is kept in a SearchSession.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "youtube/search_results.h"

namespace lumen::youtube {

// Where the requests go; tests point them at servers of their own.
struct YouTubeHosts {
    std::string api_base = "https://www.googleapis.com";  // the Data API
    std::string web_base = "https://www.youtube.com";     // watch and playlist pages
};
YouTubeHosts GetYouTubeHosts();
void SetYouTubeHosts(const YouTubeHosts& hosts);

// The marker token of yt-dlp paging, and its page size.
inline constexpr const char* kYtdlpPageToken = "ytdlp";
inline constexpr int kYtdlpPageSize = 50;

std::string WatchPageUrl(const std::string& id);
std::string PlaylistPageUrl(const std::string& id);

struct SearchPage {
    bool ok = false;
    std::vector<SearchResult> results;
    std::string next_token;
    int ytdlp_count = 0;  // the count a yt-dlp search asked for
};

// The Data API: 25 results a page. Fails without a key or without "items" in the answer.
SearchPage ApiSearch(const std::string& api_key, const std::string& query,
                     const std::string& page_token);
// "ytsearchN:query" through yt-dlp.
SearchPage YtdlpSearch(const std::string& query, int count, const std::atomic<bool>* cancel);
SearchPage FetchPlaylist(const std::string& playlist_id, const std::atomic<bool>* cancel);

// What the worker needs to fetch a page, copied from the session on the main thread.
struct SearchRequest {
    std::string api_key;
    std::string query;
    std::string page_token;
    int ytdlp_count = 0;                 // remembered from the previous yt-dlp page
    std::vector<std::string> known_ids;  // already listed (yt-dlp paging skips them)
    bool playlist = false;
    std::string playlist_id;
};

// The API first (when a key is set), then yt-dlp; a page token of the API that the API no
// longer answers fails.
SearchPage YouTubeSearch(const SearchRequest& request, const std::atomic<bool>* cancel);
// Load more: the playlist again, or the next page of the search.
SearchPage LoadMore(const SearchRequest& request, const std::atomic<bool>* cancel);

// The window's results and tokens (main thread only).
class SearchSession {
public:
    void Clear();
    // A new search of `query`: clears the results and tokens.
    SearchRequest BeginSearch(const std::string& query, const std::string& api_key);
    SearchRequest BeginPlaylist(const std::string& playlist_id);
    SearchRequest MoreRequest(const std::string& api_key) const;
    // The first page of a search or playlist replaces the results.
    void TakeFirstPage(SearchPage page);
    // A further page is appended; the number of new results.
    std::size_t TakeMore(SearchPage page);

    const std::vector<SearchResult>& results() const { return results_; }
    const std::string& next_token() const { return next_token_; }
    bool CanLoadMore() const { return !next_token_.empty(); }
    bool playlist_mode() const { return playlist_mode_; }

private:
    std::vector<SearchResult> results_;
    std::string last_query_;
    std::string next_token_;
    bool playlist_mode_ = false;
    std::string playlist_id_;
    int ytdlp_count_ = 0;
};

}  // namespace lumen::youtube
