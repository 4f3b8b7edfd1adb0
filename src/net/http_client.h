// Every web request of the program. Each call opens its own libcurl handle, performs one
// request (plus redirects where stated), and releases everything before it returns; nothing
// is pooled or cached. All calls block and may be made from any thread.
//
// On every request: the user agent "Lumenplayer/1.0"; http and https only (also for
// redirects); certificates verified; a connection time-out and a stall time-out from
// `GetWebConfig().limits`. Text bodies are cut at their first zero byte, invalid UTF-8 becomes
// U+FFFD, and they stop growing at the configured cap. An HTTP error status is not a failure:
// its page is returned like any other body unless a function says otherwise.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "net/fetch_diagnostics.h"

namespace lumen::net {

// Whole URL (scheme letter case ignored); redirects followed. `extra_headers` is header text
// ("Name: value\r\n"...) sent after "Accept: */*". Empty on any failure.
std::string FetchUrlText(const std::string& url, const std::string& extra_headers = {});

// "http://" or "https://" (exact letter case) + host + path. The host runs to the first "/"
// and is used as it is: a ":port" in it is not honoured (the request goes to port 80 or 443,
// and such a host fails). Redirects followed.
std::string HttpGetText(const std::string& url, FetchDiagnostics* diagnostics = nullptr);

// As `HttpGetText`; with a user name or password, a server's authentication challenge is
// answered with them. The password is never written anywhere.
std::string HttpGetTextWithCredentials(const std::string& url, const std::string& user_name,
                                       const std::string& password,
                                       FetchDiagnostics* diagnostics = nullptr);

// libcurl's message for a CURLcode, without trailing line breaks, spaces and full stops;
// empty for 0.
std::string WinInetErrorText(std::uint32_t code);

// How far an episode download has come: written by the transfer, read from any thread.
struct TransferCounts {
    std::atomic<std::uint64_t> written{0};
    std::atomic<std::uint64_t> length{0};  // from the response header; 0 while unknown
};

// Episode download: creates the destination's folder (one level), writes the body in 8192-byte
// blocks, 60-second time-outs. A set `cancel` flag, or a failed transfer, deletes the partial
// file and gives false. `counts`, when given, follows the body as it is written.
bool DownloadUrlToFile(const std::string& url, const std::filesystem::path& destination,
                       const std::atomic<bool>& cancel, TransferCounts* counts = nullptr);

// Whole URL, 4095-byte blocks each taken up to its first zero byte. Empty on failure.
std::string FetchApiText(const std::string& url);

// Release API: "Accept: application/vnd.github.v3+json", TLS 1.2 or later. Body bytes, empty
// on failure. A set `cancel` flag (checked while waiting as well) ends the request: empty.
std::string ReleaseApiGet(const std::string& host, const std::string& path, bool secure,
                          const std::atomic<bool>* cancel = nullptr);

// (bytes written so far, content length or 0); false cancels.
using DownloadProgress = std::function<bool(std::uint64_t written, std::uint64_t content_length)>;

// Follows at most `redirect_budget` redirects itself; a longer chain fails before anything is
// written. True when at least one byte was written; a cancel or failure deletes the file.
// Besides the progress callback, a set `cancel` flag ends the transfer, also while it waits.
bool DownloadFileWithProgress(const std::string& url, const std::filesystem::path& destination,
                              const DownloadProgress& progress, int redirect_budget,
                              const std::atomic<bool>* cancel = nullptr);

// https GET on port 443. True with a non-empty body.
bool HttpsGetBody(const std::string& host, const std::string& path, std::string& body);

// Downloads https://host/path into `target` + ".new" (32768-byte blocks), hands it to
// `verify`, then renames it over `target`. The target is never left half-written; the
// temporary file is deleted on every failure. Follows up to `redirect_budget` redirects. A set
// `cancel` flag ends the transfer, also while it waits (a failure like any other).
using FileVerifier = std::function<bool(const std::filesystem::path& file)>;
bool HttpsDownloadReplace(const std::string& host, const std::string& path,
                          const std::filesystem::path& target, int redirect_budget,
                          const FileVerifier& verify, const std::atomic<bool>* cancel = nullptr);

}  // namespace lumen::net
