/*
 * Carries out each web request on its own libcurl easy handle, wrapped in Request, which frees the
 * handle and its lists when it goes out of scope. Text calls configure a Request, collect the body
 * through MemorySink and PerformToMemory up to the configured cap, then decode it. File downloads
 * stream through FileSink or DeferredFileSink; the latter picks file, memory or discard from the
 * status of the response whose body arrives. DownloadFileWithProgress and HttpsDownloadReplace
 * leave redirects off in curl and recurse on the Location themselves with a shrinking budget.
 * libcurl's global setup runs once, before the first handle is created.
 */
#include "net/http_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <system_error>
#include <vector>

#include "base/ascii_text.h"
#include "base/log.h"
#include "net/cancel_scope.h"
#include "net/utf8_text.h"
#include "net/web_config.h"

namespace lumen::net {
namespace {

namespace fs = std::filesystem;

// Block sizes of each kind of request.
constexpr long kTextBlock = 4096;
// Also the fixed width at which ApiBlocks splits the collected body, whatever chunk sizes curl
// delivered it in.
constexpr std::size_t kApiBlock = 4095;
constexpr long kEpisodeBlock = 8192;
constexpr long kBodyBlock = 8192;
constexpr long kReplaceBlock = 32768;
constexpr long kProgressBlock = 65536;
// Counted in raw bytes before decoding, so a multi-byte UTF-8 character cut at the limit reaches
// DecodeBodyText incomplete.
constexpr std::size_t kPreviewBytes = 400;
// Redirects followed by curl itself where the request follows them automatically.
constexpr long kAutoRedirects = 10;

// Only ever stored as error_text; error_code stays 0 because no libcurl step ran.
constexpr const char* kSchemeMessage = "Unsupported URL scheme (expected http:// or https://)";

// curl_global_init must not race with other libcurl use, so std::call_once lets the first caller
// on any thread run it while the others wait until it has finished.
void EnsureCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Strips only trailing CR, LF, spaces and full stops: "Timeout was reached.\n" becomes "Timeout
// was reached", while characters inside the text are kept.
std::string TrimMessage(std::string text) {
    while (!text.empty()) {
        const char c = text.back();
        if (c != '\r' && c != '\n' && c != ' ' && c != '.') break;
        text.pop_back();
    }
    return text;
}

// Transfer-info callback: a nonzero return makes curl abort with CURLE_ABORTED_BY_CALLBACK. `user`
// is the flag given to AbortWhenSet and must outlive the transfer.
int AbortWhenFlagSet(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// One easy handle with everything it points to, released on every path.
class Request {
public:
    // libcurl is set up once, before the first handle of the process.
    Request() : handle_((EnsureCurl(), curl_easy_init())) {}
    // The handle is null only when curl_easy_init failed; curl_slist_free_all accepts null, so
    // lists that were never built need no check.
    ~Request() {
        if (handle_ != nullptr) curl_easy_cleanup(handle_);
        curl_slist_free_all(headers_);
        curl_slist_free_all(connect_to_);
    }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // False when curl_easy_init failed; every caller tests this before using any setter, which
    // would otherwise pass a null handle to libcurl.
    explicit operator bool() const { return handle_ != nullptr; }
    CURL* get() const { return handle_; }

    // The settings every request shares, with the usual time-outs.
    void Configure(const WebConfig& config, long block_size) {
        Configure(config, config.limits.connect_timeout_ms, config.limits.stall_seconds,
                  block_size);
    }

    // The settings every request shares. `connect_ms`/`stall_seconds` bound how long it may take.
    void Configure(const WebConfig& config, long connect_ms, long stall_seconds, long block_size) {
        // Redirects are switched off here and only FollowRedirects, called afterwards, turns them
        // on. The error buffer is a member, so it lives as long as the handle that writes into it.
        CURL* h = handle_;
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connect_ms);
        // With a limit of 1 byte per second, a transfer that receives nothing for stall_seconds is
        // aborted.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stall_seconds);
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, block_size);
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        // Test settings: a given CA file replaces the default CA path, and connect_to entries are
        // collected in connect_to_, which must stay alive while the handle uses it.
        if (!config.test.ca_file.empty()) {
            curl_easy_setopt(h, CURLOPT_CAINFO, config.test.ca_file.c_str());
            curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
        }
        for (const std::string& entry : config.test.connect_to) {
            connect_to_ = curl_slist_append(connect_to_, entry.c_str());
        }
        if (connect_to_ != nullptr) curl_easy_setopt(h, CURLOPT_CONNECT_TO, connect_to_);
        if (config.test.bypass_proxy) curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    }

    // A set flag aborts the transfer, also while it waits for the server.
    void AbortWhenSet(const std::atomic<bool>* flag) {
        // Without a flag the callback stays off; CURLOPT_NOPROGRESS must be 0 or curl never calls
        // the transfer-info function.
        if (flag == nullptr) return;
        curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &AbortWhenFlagSet);
        curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, flag);
        curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
    }

    // Overrides the 0 set by Configure, so it must come after Configure; curl stops with an error
    // after kAutoRedirects hops.
    void FollowRedirects() {
        curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle_, CURLOPT_MAXREDIRS, kAutoRedirects);
    }

    // Each call hands the whole grown list to the handle again; headers_ owns it and the
    // destructor frees it after cleaning up the handle.
    void AddHeader(const std::string& line) {
        headers_ = curl_slist_append(headers_, line.c_str());
        curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
    }

    CURLcode Perform() {
        // Cleared so ErrorText can tell whether this transfer wrote a detailed message.
        error_[0] = '\0';
        return curl_easy_perform(handle_);
    }

    // 0 when no response arrived at all, as after a connection failure; callers treat 0 as having
    // no body.
    long Status() const {
        long status = 0;
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    // curl fills this for a 3xx response even when it does not follow redirects, already resolved
    // against the request URL; empty when the response had no Location.
    std::string RedirectUrl() const {
        char* location = nullptr;
        curl_easy_getinfo(handle_, CURLINFO_REDIRECT_URL, &location);
        return location != nullptr ? std::string(location) : std::string();
    }

    // curl reports -1 while the length is unknown; that and an explicit 0 both come out as 0.
    std::uint64_t ContentLength() const {
        curl_off_t length = -1;
        curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        return length > 0 ? static_cast<std::uint64_t>(length) : 0;
    }

    // The message for the step that failed: curl's detailed text when it gave one.
    std::string ErrorText(CURLcode code) const {
        // Falls back to curl_easy_strerror's generic text, through WinInetErrorText, when the
        // buffer stayed empty.
        if (error_[0] != '\0') return TrimMessage(error_);
        return WinInetErrorText(static_cast<std::uint32_t>(code));
    }

private:
    CURL* handle_;
    curl_slist* headers_ = nullptr;
    curl_slist* connect_to_ = nullptr;
    char error_[CURL_ERROR_SIZE] = {};
};

// Collects a body in memory up to the cap.
struct MemorySink {
    // body never grows past cap; cut records that a chunk did not fit; zero_cut_per_chunk keeps
    // each delivered chunk only up to its first zero byte.
    std::string body;
    std::size_t cap = 0;
    bool cut = false;
    bool zero_cut_per_chunk = false;
};

// Returning less than delivered makes curl end with CURLE_WRITE_ERROR. Example: cap 10, body 8,
// chunk 5: two bytes are appended, cut is set and 0 is returned. room cannot underflow because
// body never exceeds cap.
size_t WriteToMemory(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<MemorySink*>(user);
    const size_t length = size * count;
    std::string_view chunk(data, length);
    // find gives npos for a chunk without a zero and substr(0, npos) keeps it whole; the full
    // length is returned either way, so the transfer goes on.
    if (sink->zero_cut_per_chunk) chunk = chunk.substr(0, chunk.find('\0'));
    const size_t room = sink->cap - sink->body.size();
    if (chunk.size() > room) {
        sink->body.append(chunk.substr(0, room));
        sink->cut = true;
        return 0;  // ends the transfer; what was read is kept
    }
    sink->body.append(chunk);
    return length;
}

struct MemoryOutcome {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string error;
    bool cut = false;
    // A write error caused by the cap is not a failure: the truncated body is used as it is.
    bool Failed() const { return code != CURLE_OK && !cut; }
};

// Registers the sink on the handle, performs, then reads status and error text from the handle.
// `url` serves only for the log line.
MemoryOutcome PerformToMemory(Request& request, MemorySink& sink, std::size_t cap,
                              const std::string& url) {
    sink.cap = cap;
    curl_easy_setopt(request.get(), CURLOPT_WRITEFUNCTION, &WriteToMemory);
    curl_easy_setopt(request.get(), CURLOPT_WRITEDATA, &sink);
    MemoryOutcome outcome;
    outcome.code = request.Perform();
    outcome.status = request.Status();
    outcome.cut = sink.cut;
    if (outcome.Failed()) outcome.error = request.ErrorText(outcome.code);
    if (sink.cut) {
        // Only the host goes to the log: a feed URL may carry a user name or a token.
        char* host = nullptr;
        CURLU* parsed = curl_url();
        // An unparsable URL logs "?" as its host; curl_free and curl_url_cleanup both accept null.
        if (parsed != nullptr && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK)
            curl_url_get(parsed, CURLUPART_HOST, &host, 0);
        LogFormat("NET", "Response from %s cut at %zu bytes", host != nullptr ? host : "?", cap);
        curl_free(host);
        curl_url_cleanup(parsed);
    }
    return outcome;
}

// Ignores letter case, unlike the exact-case prefix test in GetTextByHost.
bool IsHttpUrl(std::string_view url) {
    return StartsWithIgnoreCase(url, "http://") || StartsWithIgnoreCase(url, "https://");
}

// A host taken from a URL as a plain name: a port, user information or anything that is not
// part of a name makes it unusable, like a name that cannot be resolved.
bool IsPlainHost(std::string_view host) {
    if (host.empty()) return false;
    // A bracketed IPv6 literal may hold colons, so inside brackets only path, query, fragment,
    // user-info and space characters are refused: "[::1]" passes, "host:8080" does not.
    if (host.front() == '[') return host.back() == ']' && host.find_first_of("/?#@ ") == host.npos;
    return host.find_first_of(":/?#@ \t\r\n\\") == std::string_view::npos;
}

std::string HostUrl(bool secure, const std::string& host, const std::string& path) {
    std::string url = secure ? "https://" : "http://";
    url += host;
    url += secure ? ":443" : ":80";
    url += path.empty() || path.front() != '/' ? "/" + path : path;
    return url;
}

// Example: a 5000-byte body with a zero at offset 10 yields bytes 0 to 9 followed by bytes 4095 to
// 4999.
std::string ApiBlocks(std::string_view raw) {
    std::string out;
    for (std::size_t at = 0; at < raw.size(); at += kApiBlock) {
        std::string_view block = raw.substr(at, kApiBlock);
        out.append(block.substr(0, block.find('\0')));
    }
    return out;
}

// Host and path (with query) of an absolute URL; false when it has no host.
bool CrackUrl(const std::string& url, std::string& host, std::string& path) {
    CURLU* parsed = curl_url();
    if (parsed == nullptr) return false;
    bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    char* h = nullptr;
    char* p = nullptr;
    char* q = nullptr;
    if (ok) ok = curl_url_get(parsed, CURLUPART_HOST, &h, 0) == CURLUE_OK && h != nullptr;
    if (ok) {
        curl_url_get(parsed, CURLUPART_PATH, &p, 0);
        if (curl_url_get(parsed, CURLUPART_QUERY, &q, 0) != CURLUE_OK) q = nullptr;
        host = h;
        path = p != nullptr ? p : "/";
        if (q != nullptr) path += std::string("?") + q;
    }
    curl_free(h);
    curl_free(p);
    curl_free(q);
    curl_url_cleanup(parsed);
    return ok && !host.empty();
}

// Any error, a missing file included, is ignored.
void RemoveQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

// ---- Text requests by host and path ----------------------------------------------------

std::string GetTextByHost(const std::string& url, const std::string* user_name,
                          const std::string* password, FetchDiagnostics* diagnostics) {
    // The scheme test is case-sensitive; the host runs from after "//" to the first "/", and the
    // rest, or "/", becomes the path.
    bool secure = false;
    std::size_t host_start = 0;
    if (url.rfind("https://", 0) == 0) {
        secure = true;
        host_start = 8;
    } else if (url.rfind("http://", 0) == 0) {
        host_start = 7;
    } else {
        if (diagnostics != nullptr) diagnostics->error_text = kSchemeMessage;
        return {};
    }
    const std::size_t slash = url.find('/', host_start);
    const std::string host =
        url.substr(host_start, slash == std::string::npos ? std::string::npos : slash - host_start);
    const std::string path = slash == std::string::npos ? "/" : url.substr(slash);
    // A host carrying a port or user information is refused before any connection and reported as
    // CURLE_COULDNT_RESOLVE_HOST.
    if (!IsPlainHost(host)) {
        if (diagnostics != nullptr) {
            // For a host without '@', rfind gives npos and npos + 1 wraps to 0, so the whole host
            // is shown.
            diagnostics->error_code = CURLE_COULDNT_RESOLVE_HOST;
            // Never the user information: it may hold a password.
            diagnostics->error_text = "Could not resolve host: " + host.substr(host.rfind('@') + 1);
        }
        return {};
    }

    const WebConfig config = GetWebConfig();
    Request request;
    if (!request) {
        if (diagnostics != nullptr) {
            diagnostics->error_code = CURLE_FAILED_INIT;
            diagnostics->error_text = WinInetErrorText(CURLE_FAILED_INIT);
        }
        return {};
    }
    request.Configure(config, kTextBlock);
    request.FollowRedirects();
    const std::string target = HostUrl(secure, host, path);
    curl_easy_setopt(request.get(), CURLOPT_URL, target.c_str());
    // Credentials are set only when both pointers are given and at least one is non-empty;
    // CURLAUTH_ANY lets curl answer whichever scheme the server's challenge asks for.
    if (user_name != nullptr && password != nullptr &&
        (!user_name->empty() || !password->empty())) {
        curl_easy_setopt(request.get(), CURLOPT_USERNAME, user_name->c_str());
        curl_easy_setopt(request.get(), CURLOPT_PASSWORD, password->c_str());
        curl_easy_setopt(request.get(), CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
    }
    MemorySink sink;
    const MemoryOutcome outcome =
        PerformToMemory(request, sink, config.limits.text_body_cap, target);
    // The status is recorded even for an error page, and bytes and preview only when a response
    // arrived; a body cut at the cap counts as received, not as failed.
    if (diagnostics != nullptr) {
        diagnostics->status = static_cast<std::uint32_t>(outcome.status);
        if (outcome.Failed()) {
            diagnostics->error_code = static_cast<std::uint32_t>(outcome.code);
            diagnostics->error_text = outcome.error;
        }
        if (outcome.status != 0) {
            diagnostics->bytes_received = sink.body.size();
            diagnostics->preview =
                DecodeBodyText(std::string_view(sink.body).substr(0, kPreviewBytes));
        }
    }
    // Status 0 means no response at all; any other status, 404 included, returns the decoded page.
    if (outcome.status == 0) return {};
    return DecodeBodyText(sink.body);
}

// ---- Downloads to a file -------------------------------------------------------------------

struct FileSink {
    // request lets WriteToFile read the content length of the response being written; cancelled
    // and write_failed record why the write callback returned 0.
    std::FILE* file = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    const Request* request = nullptr;
    TransferCounts* counts = nullptr;
    bool cancelled = false;
    bool write_failed = false;
};

// The cancel flag is checked once per delivered block; counts->length is filled at the first
// non-empty block, while it is still 0.
size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    const size_t length = size * count;
    if (length == 0) return 0;
    if (sink->cancel != nullptr && sink->cancel->load()) {
        sink->cancelled = true;
        return 0;
    }
    if (std::fwrite(data, 1, length, sink->file) != length) {
        sink->write_failed = true;
        return 0;
    }
    if (sink->counts != nullptr) {
        // Redirect bodies never reach here: the header read now is the episode's.
        if (sink->counts->length.load() == 0 && sink->request != nullptr)
            sink->counts->length.store(sink->request->ContentLength());
        sink->counts->written.fetch_add(length);
    }
    return length;
}

// Lets a cancel take effect while no data arrives.
int CancelWhileWaiting(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* sink = static_cast<FileSink*>(user);
    if (sink->cancel != nullptr && sink->cancel->load()) {
        sink->cancelled = true;
        return 1;
    }
    return 0;
}

// A body whose destination is chosen on its first byte, once the status is known: the file,
// memory (a redirect page, kept until the caller knows whether it follows the redirect), or
// nowhere.
enum class BodyTarget { kFile, kMemory, kReject };

// choose and open are called at most once, from Decide; written counts only bytes that reached the
// file; held and discarded are bounded by kHeldBodyCap.
struct DeferredFileSink {
    Request* request = nullptr;
    std::function<BodyTarget(long status)> choose;
    std::function<std::FILE*()> open;
    std::FILE* file = nullptr;
    BodyTarget target = BodyTarget::kReject;
    bool decided = false;
    bool open_failed = false;
    bool write_failed = false;
    bool cancelled = false;
    std::string held;           // kMemory
    std::size_t discarded = 0;  // kReject
    std::uint64_t written = 0;
    const DownloadProgress* progress = nullptr;
    std::uint64_t content_length = 0;
};

// The 64 KiB bound for both a held redirect page and a discarded body.
constexpr std::size_t kHeldBodyCap = 65536;

// Runs on the first write callback, when the status of the response whose body arrives is known,
// or later from the caller for an empty body; decided makes repeat calls no-ops. content_length is
// read only for the file target.
void Decide(DeferredFileSink& sink) {
    if (sink.decided) return;
    sink.decided = true;
    sink.target = sink.choose(sink.request->Status());
    if (sink.target != BodyTarget::kFile) return;
    sink.file = sink.open();
    if (sink.file == nullptr) sink.open_failed = true;
    sink.content_length = sink.request->ContentLength();
}

// A false return from the progress callback counts as a cancel; the write callback then returns 0
// so curl aborts the transfer.
bool WriteBlock(DeferredFileSink& sink, const char* data, size_t length) {
    if (std::fwrite(data, 1, length, sink.file) != length) {
        sink.write_failed = true;
        return false;
    }
    sink.written += length;
    if (sink.progress != nullptr && *sink.progress &&
        !(*sink.progress)(sink.written, sink.content_length)) {
        sink.cancelled = true;
        return false;
    }
    return true;
}

// Decide runs before the zero-length test, so even an empty delivery fixes the target.
size_t WriteDeferred(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<DeferredFileSink*>(user);
    const size_t length = size * count;
    Decide(*sink);
    if (length == 0) return 0;
    switch (sink->target) {
        case BodyTarget::kReject:
            // Read to the end (within reason): curl only works out a redirect's target for a
            // transfer that completes.
            sink->discarded += length;
            // Example: a 70000-byte rejected body is read until discarded passes 65536, then the
            // transfer is ended.
            return sink->discarded <= kHeldBodyCap ? length : 0;
        case BodyTarget::kMemory:
            // A redirect page over 64 KiB ends the transfer; the caller still reads the status and
            // Location afterwards.
            if (sink->held.size() + length > kHeldBodyCap) return 0;
            sink->held.append(data, length);
            return length;
        case BodyTarget::kFile:
            if (sink->open_failed) return 0;
            return WriteBlock(*sink, data, length) ? length : 0;
    }
    return 0;
}

// Null counts as success and the pointer is nulled, so a second call, as several failure paths
// make, closes nothing again.
bool CloseFile(std::FILE*& file) {
    if (file == nullptr) return true;
    const bool ok = std::fclose(file) == 0;
    file = nullptr;
    return ok;
}

// O_NOFOLLOW refuses a symlink at the last path component, O_TRUNC empties an existing file, and
// the umask reduces the 0666 mode. The descriptor is closed here only when fdopen fails; otherwise
// fclose closes it.
std::FILE* CreateNoFollow(const fs::path& path) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) ::close(fd);
    return file;
}

}  // namespace

// 0 and codes at or beyond CURL_LAST give empty text.
std::string WinInetErrorText(std::uint32_t code) {
    if (code == 0 || code >= CURL_LAST) return {};
    return TrimMessage(curl_easy_strerror(static_cast<CURLcode>(code)));
}

std::string FetchUrlText(const std::string& url, const std::string& extra_headers) {
    if (!IsHttpUrl(url)) return {};
    const WebConfig config = GetWebConfig();
    Request request;
    if (!request) return {};
    request.Configure(config, kTextBlock);
    request.FollowRedirects();
    // CurrentCancelFlag is read twice: here for the abort callback and again after the transfer.
    request.AbortWhenSet(CurrentCancelFlag());
    request.AddHeader("Accept: */*");
    std::size_t start = 0;
    // Splits on CR or LF: for "A: 1\r\nB: 2" the empty piece between \r and \n is skipped by the
    // end > start test, leaving two headers.
    while (start < extra_headers.size()) {
        std::size_t end = extra_headers.find_first_of("\r\n", start);
        if (end == std::string::npos) end = extra_headers.size();
        if (end > start) request.AddHeader(extra_headers.substr(start, end - start));
        start = end + 1;
    }
    curl_easy_setopt(request.get(), CURLOPT_URL, url.c_str());
    MemorySink sink;
    const MemoryOutcome outcome = PerformToMemory(request, sink, config.limits.text_body_cap, url);
    const std::atomic<bool>* cancel = CurrentCancelFlag();
    // A cancel set at any point during the transfer discards whatever was read.
    if (outcome.status == 0 || (cancel != nullptr && cancel->load())) return {};
    return DecodeBodyText(sink.body);
}

std::string HttpGetText(const std::string& url, FetchDiagnostics* diagnostics) {
    return GetTextByHost(url, nullptr, nullptr, diagnostics);
}

std::string HttpGetTextWithCredentials(const std::string& url, const std::string& user_name,
                                       const std::string& password, FetchDiagnostics* diagnostics) {
    return GetTextByHost(url, &user_name, &password, diagnostics);
}

// The file is opened before the request and curl follows redirects itself, so redirect bodies
// never reach WriteToFile.
bool DownloadUrlToFile(const std::string& url, const fs::path& destination,
                       const std::atomic<bool>& cancel, TransferCounts* counts) {
    if (!IsHttpUrl(url)) return false;
    if (destination.has_parent_path()) {
        std::error_code ec;
        // Only the immediate parent is created; an error is ignored and shows up as a failed
        // fopen.
        fs::create_directory(destination.parent_path(), ec);
    }
    const WebConfig config = GetWebConfig();
    Request request;
    if (!request) return false;
    request.Configure(config, config.limits.download_connect_timeout_ms,
                      config.limits.download_stall_seconds, kEpisodeBlock);
    request.FollowRedirects();
    curl_easy_setopt(request.get(), CURLOPT_URL, url.c_str());

    FileSink sink;
    sink.cancel = &cancel;
    sink.request = &request;
    sink.counts = counts;
    // "wb" truncates an existing file, which is removed again if the download then fails.
    sink.file = std::fopen(destination.c_str(), "wb");
    if (sink.file == nullptr) return false;
    curl_easy_setopt(request.get(), CURLOPT_WRITEFUNCTION, &WriteToFile);
    curl_easy_setopt(request.get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(request.get(), CURLOPT_XFERINFOFUNCTION, &CancelWhileWaiting);
    curl_easy_setopt(request.get(), CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(request.get(), CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = request.Perform();
    const long status = request.Status();
    const bool closed = CloseFile(sink.file);
    // An error page is not an episode: it would look downloaded and never be fetched again.
    const bool ok = code == CURLE_OK && !sink.cancelled && closed && status < 400;
    if (!ok) RemoveQuietly(destination);
    return ok;
}

std::string FetchApiText(const std::string& url) {
    if (!IsHttpUrl(url)) return {};
    const WebConfig config = GetWebConfig();
    Request request;
    if (!request) return {};
    // CURLOPT_BUFFERSIZE takes a long.
    request.Configure(config, static_cast<long>(kApiBlock));
    request.FollowRedirects();
    curl_easy_setopt(request.get(), CURLOPT_URL, url.c_str());
    MemorySink sink;
    const MemoryOutcome outcome = PerformToMemory(request, sink, config.limits.text_body_cap, url);
    if (outcome.status == 0) return {};
    // Zeros are cut per block before decoding, so text after a zero in one block still survives
    // from the next block on.
    return DecodeBodyText(ApiBlocks(sink.body));
}

std::string ReleaseApiGet(const std::string& host, const std::string& path, bool secure,
                          const std::atomic<bool>* cancel) {
    if (!IsPlainHost(host)) return {};
    const WebConfig config = GetWebConfig();
    Request request;
    if (!request) return {};
    request.Configure(config, kBodyBlock);
    request.FollowRedirects();
    // TLS 1.2 is the lowest version allowed; curl may negotiate a newer one.
    curl_easy_setopt(request.get(), CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    request.AbortWhenSet(cancel);
    request.AddHeader("Accept: application/vnd.github.v3+json");
    request.AddHeader(std::string("User-Agent: ") + kUserAgent);
    const std::string url = HostUrl(secure, host, path);
    curl_easy_setopt(request.get(), CURLOPT_URL, url.c_str());
    MemorySink sink;
    // The body is returned undecoded, each received chunk kept up to its first zero.
    sink.zero_cut_per_chunk = true;
    const MemoryOutcome outcome = PerformToMemory(request, sink, config.limits.text_body_cap, url);
    if (outcome.status == 0 || (cancel != nullptr && cancel->load())) return {};
    return sink.body;
}

bool DownloadFileWithProgress(const std::string& url, const fs::path& destination,
                              const DownloadProgress& progress, int redirect_budget,
                              const std::atomic<bool>* cancel) {
    std::string host;
    std::string path;
    // The URL must parse with a host, and a flag already set stops the call before any handle is
    // made.
    if (!IsHttpUrl(url) || !CrackUrl(url, host, path)) return false;
    if (cancel != nullptr && cancel->load()) return false;
    const WebConfig config = GetWebConfig();
    Request request;
    if (!request) return false;
    // No FollowRedirects: a 3xx ends the transfer with its body held in memory, and the redirect
    // is handled below by recursion.
    request.Configure(config, kProgressBlock);
    request.AbortWhenSet(cancel);
    curl_easy_setopt(request.get(), CURLOPT_URL, url.c_str());

    DeferredFileSink sink;
    sink.request = &request;
    sink.progress = &progress;
    // 3xx bodies go to memory; every other status, an error page included, goes to the file.
    sink.choose = [](long status) {
        return status >= 300 && status <= 399 ? BodyTarget::kMemory : BodyTarget::kFile;
    };
    sink.open = [&] { return std::fopen(destination.c_str(), "wb"); };
    curl_easy_setopt(request.get(), CURLOPT_WRITEFUNCTION, &WriteDeferred);
    curl_easy_setopt(request.get(), CURLOPT_WRITEDATA, &sink);
    const CURLcode code = request.Perform();
    const long status = request.Status();
    // Deletes the destination only when this call opened it, so a failure before any write leaves
    // an existing file alone.
    auto fail = [&] {
        const bool opened = sink.file != nullptr;
        CloseFile(sink.file);
        if (opened) RemoveQuietly(destination);
        return false;
    };
    if (status == 0) return fail();
    if (status >= 300 && status <= 399) {
        // Each recursive call spends one from the budget. Example: budget 1 and two hops: the
        // second 3xx arrives with budget 0 and fails.
        if (redirect_budget == 0) return fail();
        const std::string location = request.RedirectUrl();
        if (!location.empty()) {
            CloseFile(sink.file);
            // The recursive call opens and truncates the destination afresh for the next response.
            return DownloadFileWithProgress(location, destination, progress, redirect_budget - 1,
                                            cancel);
        }
        // No Location: the redirect page is what there is to keep.
        if (code != CURLE_OK) return fail();
        // The held page becomes the file, and the progress callback sees it as one block.
        sink.target = BodyTarget::kFile;
        sink.file = sink.open();
        if (sink.file == nullptr) return false;
        sink.content_length = request.ContentLength();
        if (!sink.held.empty() && !WriteBlock(sink, sink.held.data(), sink.held.size()))
            return fail();
    } else {
        Decide(sink);  // an empty body still creates the file
        if (sink.open_failed) return false;
    }
    const bool closed = CloseFile(sink.file);
    // Requiring written > 0 makes an empty body a failure, so the file created for it is removed.
    const bool ok =
        code == CURLE_OK && !sink.cancelled && !sink.write_failed && closed && sink.written > 0;
    if (!ok) RemoveQuietly(destination);
    return ok;
}

// https on port 443 with redirects followed by curl; an HTTP error page counts as a body. body is
// cleared first, so it is empty after any early return.
bool HttpsGetBody(const std::string& host, const std::string& path, std::string& body) {
    body.clear();
    if (!IsPlainHost(host)) return false;
    const WebConfig config = GetWebConfig();
    Request request;
    if (!request) return false;
    request.Configure(config, kBodyBlock);
    request.FollowRedirects();
    const std::string url = HostUrl(true, host, path);
    curl_easy_setopt(request.get(), CURLOPT_URL, url.c_str());
    MemorySink sink;
    const MemoryOutcome outcome = PerformToMemory(request, sink, config.limits.text_body_cap, url);
    if (outcome.Failed()) return false;  // a cut-off body is not the body
    body = std::move(sink.body);
    // An empty body gives false even when the transfer succeeded.
    return !body.empty();
}

bool HttpsDownloadReplace(const std::string& host, const std::string& path, const fs::path& target,
                          int redirect_budget, const FileVerifier& verify,
                          const std::atomic<bool>* cancel) {
    // Checked first, so the call made after the last allowed redirect fails without a request.
    // Example: budget 1 allows one redirect; a second leads to a call with -1.
    if (redirect_budget < 0) return false;
    if (!IsPlainHost(host)) return false;
    if (cancel != nullptr && cancel->load()) return false;
    const WebConfig config = GetWebConfig();
    Request request;
    if (!request) return false;
    // No FollowRedirects: redirect statuses are handled below, and their bodies are rejected
    // because only 200 goes to the file.
    request.Configure(config, kReplaceBlock);
    request.AbortWhenSet(cancel);
    const std::string url = HostUrl(true, host, path);
    curl_easy_setopt(request.get(), CURLOPT_URL, url.c_str());

    // The temporary sits beside the target, in the same directory as the final rename.
    fs::path temporary = target;
    temporary += ".new";
    DeferredFileSink sink;
    sink.request = &request;
    sink.choose = [](long status) {
        return status == 200 ? BodyTarget::kFile : BodyTarget::kReject;
    };
    sink.open = [&] { return CreateNoFollow(temporary); };
    curl_easy_setopt(request.get(), CURLOPT_WRITEFUNCTION, &WriteDeferred);
    curl_easy_setopt(request.get(), CURLOPT_WRITEDATA, &sink);
    const CURLcode code = request.Perform();
    const long status = request.Status();
    // Only these five statuses are followed; the Location is parsed again and the next request
    // always uses https on port 443, whatever scheme or port it names.
    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
        CloseFile(sink.file);
        const std::string location = request.RedirectUrl();
        std::string new_host;
        std::string new_path;
        if (location.empty() || !CrackUrl(location, new_host, new_path)) return false;
        return HttpsDownloadReplace(new_host, new_path, target, redirect_budget - 1, verify,
                                    cancel);
    }
    // Any other status, an error page or another 3xx included, fails; a rejected body never
    // created the temporary.
    if (status != 200) {
        CloseFile(sink.file);
        return false;
    }
    if (!sink.decided) Decide(sink);  // an empty body still makes a file to verify
    // When the temporary could not be created, for example because a symlink stands in its place,
    // there is nothing to remove.
    if (sink.open_failed) return false;
    const bool closed = CloseFile(sink.file);
    // Read after the transfer, so a cancel set just as it completed still discards the download.
    const bool cancelled = cancel != nullptr && cancel->load();
    if (code != CURLE_OK || sink.write_failed || !closed || cancelled) {
        RemoveQuietly(temporary);
        return false;
    }
    // An empty verifier accepts the file.
    if (verify && !verify(temporary)) {
        RemoveQuietly(temporary);
        return false;
    }
    // The replacement keeps the permissions of the file it replaces (an executable stays one),
    // and the owner's execute bit if the verifier gave it one.
    std::error_code ec;
    // When the target cannot be read or does not exist, the temporary keeps the permissions it was
    // created with.
    const fs::file_status old = fs::status(target, ec);
    if (!ec && fs::exists(old)) {
        // Only the owner-execute bit is taken from the temporary; all other bits come from the old
        // target.
        const fs::perms given = fs::status(temporary, ec).permissions() & fs::perms::owner_exec;
        fs::permissions(temporary, old.permissions() | given, ec);
    }
    // rename() replaces the target in one step: it is never missing or half-written.
    fs::rename(temporary, target, ec);
    // When the rename fails, the old target is left as it was.
    if (ec) {
        RemoveQuietly(temporary);
        return false;
    }
    return true;
}

}  // namespace lumen::net
