/*
 * Keeps YouTube audio that yt-dlp fetches in a per-user cache folder, under the stem "yt-" plus
 * the cleaned id, and saves user downloads in a separate folder under a cleaned title.
 * DownloadToCache looks for a cached file first and downloads only on a miss. It writes a ".v2"
 * marker once a file has landed. A later refresh downloads into a ".refresh" stem through
 * RunCacheRefresh, and FinishCacheRefresh then swaps that file in and writes the marker.
 * CacheRefreshNeeded is false while either the marker or a pending refresh file exists, and the
 * size, clear and temp-cleanup functions touch only names that pass IsCacheEntryName.
 */
#include "youtube/audio_cache.h"

#include <array>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/log.h"
#include "platform/paths.h"
#include "youtube/command_text.h"
#include "youtube/youtube_search.h"
#include "youtube/ytdlp_runner.h"

namespace lumen::youtube {
namespace {

namespace fs = std::filesystem;

// Searched in this order by GetCachedAudio and DownloadYouTubeAudio, so when two files share a
// stem the earlier extension wins: a .m4a is returned before a .webm.
constexpr std::array<const char*, 6> kCacheExtensions = {".m4a", ".mp4",  ".aac",
                                                         ".mp3", ".webm", ".opus"};
// A refresh file with any other extension is neither swapped in by FinishCacheRefresh nor seen by
// CacheRefreshNeeded.
constexpr std::array<const char*, 4> kRefreshExtensions = {".m4a", ".mp4", ".aac", ".mp3"};
constexpr const char* kAudioFormat = "bestaudio[ext=m4a]/bestaudio[acodec=aac]/140";

// Errors are swallowed: a missing file and an unreadable folder both read as false.
bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The folder is returned even when creating it fails, so the failure only shows later, when the
// download or file open in it fails.
fs::path MakeFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

// yt-dlp reads "%(field)s" in an output template: a literal "%" is written "%%".
std::string TemplateText(const std::string& text) {
    std::string out;
    for (char c : text) {
        out.push_back(c);
        // Each '%' is doubled, so "a%b" becomes "a%%b" and a folder or title holding '%' is not
        // read as a field.
        if (c == '%') out.push_back('%');
    }
    return out;
}

std::string Stem(const std::string& id) {
    // The id is cleaned the same way wherever a stem is built, so "a&b" and "ab" both give the
    // stem "yt-ab".
    return "yt-" + SanitizeCommandText(id);
}

bool IsCacheEntryName(const std::string& name) {
    // Needs "yt-" at the start and a dot after it, so "yt-abc.m4a" and "yt-abc.v2" count but a
    // bare "yt-abc" does not.
    return name.rfind("yt-", 0) == 0 && name.find('.', 3) != std::string::npos;
}

// `output` is the file to write without its extension; yt-dlp adds the one it downloads.
YtdlpRun Download(const fs::path& output, const std::string& id, bool no_overwrites,
                  const std::atomic<bool>* cancel) {
    std::vector<std::string> arguments = {
        "-f",      kAudioFormat,      "--no-playlist", "--no-progress", "--no-warnings",
        "--quiet", "--embed-chapters"};
    // With this flag, an existing file of the same name is left in place rather than replaced.
    if (no_overwrites) arguments.push_back("--no-overwrites");
    arguments.push_back("-o");
    // The path is escaped for the template, and ".%(ext)s" lets yt-dlp append whatever extension
    // it fetched, which is why callers probe every extension afterwards.
    arguments.push_back(TemplateText(output.string()) + ".%(ext)s");
    // The "--" before the address keeps it from being read as an option.
    arguments.push_back("--");
    arguments.push_back(WatchPageUrl(id));
    // The outcome is only logged; callers judge success by whether a file appears, not by the exit
    // code.
    YtdlpRun run = RunYtdlpProcess(arguments, kYtdlpTimeOut, cancel);
    // At most the first 400 characters of the combined output go to the log.
    if (!run.output.empty()) Log("YT", "yt-dlp: " + run.output.substr(0, 400));
    return run;
}

}  // namespace

fs::path CacheFolder() {
    return platform::CacheHome() / "Lumenplayer" / "YouTubeCache";
}

fs::path DownloadFolder() {
    return platform::DownloadsFolder() / "Lumenplayer" / "YouTube";
}

fs::path FormerTempFolder() {
    return platform::TempFolder() / "Lumenplayer";
}

fs::path GetCachedAudio(const std::string& id) {
    const fs::path folder = CacheFolder();
    for (const char* extension : kCacheExtensions) {
        const fs::path candidate = folder / (Stem(id) + extension);
        if (Exists(candidate)) return candidate;
    }
    return {};
}

fs::path DownloadToCache(const std::string& id, const std::atomic<bool>* cancel) {
    // A cache hit returns without starting yt-dlp.
    if (fs::path cached = GetCachedAudio(id); !cached.empty()) return cached;
    // An id made only of stripped characters would leave the bare stem "yt-", so it is refused.
    if (!IsYtdlpAvailable() || SanitizeCommandText(id).empty()) return {};
    const fs::path folder = MakeFolder(CacheFolder());
    Download(folder / Stem(id), id, false, cancel);
    fs::path cached = GetCachedAudio(id);
    // The marker is written only when a file exists after the run, so a failed download leaves no
    // marker.
    if (!cached.empty()) WriteCacheMarker(id);
    return cached;
}

void WriteCacheMarker(const std::string& id) {
    // Opening with trunc creates an empty file; the file's existence alone is the marker.
    std::ofstream marker(MakeFolder(CacheFolder()) / (Stem(id) + ".v2"), std::ios::trunc);
}

bool HasCacheMarker(const std::string& id) {
    return Exists(CacheFolder() / (Stem(id) + ".v2"));
}

void FinishCacheRefresh(const std::string& id) {
    const fs::path folder = CacheFolder();
    for (const char* extension : kRefreshExtensions) {
        const fs::path refreshed = folder / (Stem(id) + ".refresh" + extension);
        if (!Exists(refreshed)) continue;
        const fs::path target = folder / (Stem(id) + extension);
        const fs::path current = GetCachedAudio(id);
        std::error_code ec;
        // The current file may have a different extension from the refresh, e.g. old "yt-x.m4a"
        // and new "yt-x.refresh.mp3"; it is removed because GetCachedAudio would otherwise keep
        // finding the .m4a first.
        if (!current.empty() && current != target) fs::remove(current, ec);
        // With an error code, each filesystem call clears ec on success, so the marker depends on
        // the rename alone.
        fs::remove(target, ec);
        fs::rename(refreshed, target, ec);
        if (!ec) WriteCacheMarker(id);
        // Only the first refresh file found, in kRefreshExtensions order, is handled.
        return;
    }
}

bool CacheRefreshNeeded(const std::string& id) {
    // A marked entry never needs refreshing, and a pending ".refresh" file blocks a second
    // download before FinishCacheRefresh runs.
    if (HasCacheMarker(id)) return false;
    for (const char* extension : kRefreshExtensions)
        if (Exists(CacheFolder() / (Stem(id) + ".refresh" + extension))) return false;
    return true;
}

void RunCacheRefresh(const std::string& id, const std::atomic<bool>* cancel) {
    if (!IsYtdlpAvailable()) return;
    // The refresh goes to its own stem, so the current cached file stays untouched until
    // FinishCacheRefresh swaps it.
    Download(MakeFolder(CacheFolder()) / (Stem(id) + ".refresh"), id, true, cancel);
}

fs::path DownloadYouTubeAudio(const std::string& id, const std::string& title,
                              const std::atomic<bool>* cancel) {
    if (!IsYtdlpAvailable() || SanitizeCommandText(id).empty()) return {};
    const fs::path folder = MakeFolder(DownloadFolder());
    // Two titles that clean to the same name share one file; with --no-overwrites the second
    // download keeps the existing file, and the probe below returns it.
    const std::string name = SafeVideoFileName(title);
    Download(folder / name, id, true, cancel);
    for (const char* extension : kCacheExtensions) {
        const fs::path candidate = folder / (name + extension);
        if (Exists(candidate)) return candidate;
    }
    return {};
}

std::uint64_t YouTubeCacheSize() {
    std::uint64_t total = 0;
    std::error_code ec;
    // Because ec is passed, a missing cache folder yields an empty range and a total of 0 instead
    // of throwing.
    for (const auto& entry : fs::directory_iterator(CacheFolder(), ec)) {
        if (!entry.is_regular_file(ec) || !IsCacheEntryName(entry.path().filename().string()))
            continue;
        total += entry.file_size(ec);
    }
    return total;
}

int ClearYouTubeCache() {
    // Paths are collected first and removed only after the walk ends, so the folder does not
    // change while it is being iterated.
    std::vector<fs::path> doomed;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(CacheFolder(), ec))
        if (entry.is_regular_file(ec) && IsCacheEntryName(entry.path().filename().string()))
            doomed.push_back(entry.path());
    int removed = 0;
    for (const auto& file : doomed)
        if (fs::remove(file, ec)) ++removed;
    return removed;
}

void CleanupYouTubeTemp() {
    const fs::path folder = FormerTempFolder();
    std::error_code ec;
    std::vector<fs::path> doomed;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && IsCacheEntryName(entry.path().filename().string()))
            doomed.push_back(entry.path());
    for (const auto& file : doomed) fs::remove(file, ec);
    fs::remove(folder, ec);  // only when empty
}

}  // namespace lumen::youtube
