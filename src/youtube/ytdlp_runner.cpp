/*
 * Finds the yt-dlp executable and runs it as a child process. FindYtdlp checks the installed copy,
 * the lib folder and the program folder for a regular file, then walks the search path for one
 * this process may execute. LocateYtdlp stores the result in one process-wide path guarded by a
 * mutex, which SetYtdlpPath also replaces after a self-update. Each run reads that path under the
 * lock, checks the file again, and hands the arguments to RunProcess with a time-out and a cancel
 * flag. RunYtdlp and YtdlpVersion reduce the run record to a plain string that is empty on
 * failure.
 */
#include "youtube/ytdlp_runner.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "net/utf8_text.h"
#include "platform/paths.h"
#include "youtube/child_process.h"

namespace lumen::youtube {
namespace {

constexpr const char* kYtdlpName = "yt-dlp";

// Function-local statics are built on first use, so any thread may call these before or after main
// starts without depending on the order in which files are initialised.
std::mutex& PathMutex() {
    static std::mutex m;
    return m;
}
// Read or written only while PathMutex is held; YtdlpPath returns a copy, so a caller keeps a
// stable path even if a self-update replaces it meanwhile.
std::filesystem::path& PathInUse() {
    static std::filesystem::path p;
    return p;
}

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool IsRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Splits on ':' and returns the first hit. For "/usr/bin::bin" it tries /usr/bin/yt-dlp and skips
// the empty and the relative entry. Using `<=` lets a trailing colon yield one last empty entry,
// and the loop ends once start passes the end. Returns an empty path when nothing matches.
std::filesystem::path SearchPath(const std::string& search_path) {
    std::size_t start = 0;
    while (start <= search_path.size()) {
        std::size_t end = search_path.find(':', start);
        if (end == std::string::npos) end = search_path.size();
        const std::string folder = search_path.substr(start, end - start);
        // An empty entry means the current folder to a shell; a player never runs from there.
        if (!folder.empty() && folder[0] == '/') {
            const std::filesystem::path candidate = std::filesystem::path(folder) / kYtdlpName;
            // Unlike the three fixed places, an entry of the search path must also be executable
            // by this process.
            if (IsRegularFile(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Zero bytes are removed first, then DecodeBodyText turns the remaining bytes into text.
std::string CleanOutput(const std::string& bytes) {
    std::string kept;
    kept.reserve(bytes.size());
    for (char c : bytes)
        if (c != '\0') kept.push_back(c);
    return net::DecodeBodyText(kept);
}

}  // namespace

YtdlpPlaces DefaultYtdlpPlaces() {
    YtdlpPlaces places;
    places.installed = InstalledYtdlpPath();
    places.lib_folder = platform::LibraryFolder();
    places.program_folder = platform::ExecutableFolder();
    if (const char* path = std::getenv("PATH")) places.search_path = path;
    return places;
}

std::filesystem::path InstalledYtdlpPath() {
    return platform::DataHome() / "Lumenplayer" / kYtdlpName;
}

// The fixed places need only be regular files, and the first one found wins. An empty lib or
// program folder gives an empty path, which IsRegularFile rejects.
std::filesystem::path FindYtdlp(const YtdlpPlaces& places) {
    for (const auto& candidate :
         {places.installed,
          places.lib_folder.empty() ? std::filesystem::path() : places.lib_folder / kYtdlpName,
          places.program_folder.empty() ? std::filesystem::path()
                                        : places.program_folder / kYtdlpName}) {
        if (IsRegularFile(candidate)) return candidate;
    }
    return SearchPath(places.search_path);
}

void LocateYtdlp() {
    SetYtdlpPath(FindYtdlp(DefaultYtdlpPlaces()));
}

void SetYtdlpPath(const std::filesystem::path& path) {
    std::lock_guard lock(PathMutex());
    PathInUse() = path;
}

std::filesystem::path YtdlpPath() {
    std::lock_guard lock(PathMutex());
    return PathInUse();
}

bool IsYtdlpAvailable() {
    return IsRegularFile(YtdlpPath());
}

YtdlpRun RunYtdlpProcess(const std::vector<std::string>& arguments,
                         std::chrono::milliseconds time_out, const std::atomic<bool>* cancel) {
    YtdlpRun run;
    const auto path = YtdlpPath();
    // A vanished file returns a run with started still false, which every caller below treats as
    // failure.
    if (!IsRegularFile(path)) return run;
    ProcessLimits limits;
    limits.time_out = time_out;
    limits.cancel = cancel;
    ProcessOutcome outcome = RunProcess(path, arguments, limits);
    run.started = outcome.started;
    run.timed_out = outcome.timed_out;
    run.cancelled = outcome.cancelled;
    run.exit_code = outcome.exit_code;
    run.output = CleanOutput(outcome.output);
    return run;
}

std::string RunYtdlp(const std::vector<std::string>& arguments, const std::atomic<bool>* cancel) {
    YtdlpRun run = RunYtdlpProcess(arguments, kYtdlpTimeOut, cancel);
    // The exit code is not checked, so output from a run that exits non-zero is still returned.
    if (!run.started || run.timed_out || run.cancelled) return {};
    return std::move(run.output);
}

std::string YtdlpVersion() {
    YtdlpRun run = RunYtdlpProcess({"--version"}, kYtdlpVersionTimeOut);
    // No cancel flag is passed, so only the ten-second time-out can end this run early.
    if (!run.started || run.timed_out) return {};
    std::string version = std::move(run.output);
    while (!version.empty() &&
           (version.back() == '\n' || version.back() == '\r' || version.back() == ' '))
        version.pop_back();
    return version;
}

}  // namespace lumen::youtube
