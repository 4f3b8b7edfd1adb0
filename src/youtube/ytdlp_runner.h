// Where yt-dlp is and how it runs: always as its own process with an argument vector, its
// standard output and standard error read back together as text.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace lumen::youtube {

// The places looked at, in order; the first regular file that exists wins.
struct YtdlpPlaces {
    std::filesystem::path installed;       // $XDG_DATA_HOME/Lumenplayer/yt-dlp (self-updated)
    std::filesystem::path lib_folder;      // the program's lib/ folder
    std::filesystem::path program_folder;  // the folder of the executable
    std::string search_path;               // $PATH
};

// The places of the running program.
YtdlpPlaces DefaultYtdlpPlaces();
// The copy the self-update installs: $XDG_DATA_HOME/Lumenplayer/yt-dlp.
std::filesystem::path InstalledYtdlpPath();

// installed, lib_folder/yt-dlp, program_folder/yt-dlp, then the first executable yt-dlp in
// the search path. Empty when none is found.
std::filesystem::path FindYtdlp(const YtdlpPlaces& places);

// The yt-dlp path in use, shared by every thread: set at start-up (LocateYtdlp) and after a
// self-update.
void LocateYtdlp();
void SetYtdlpPath(const std::filesystem::path& path);
std::filesystem::path YtdlpPath();
// The path is set and the file is there (checked at every call).
bool IsYtdlpAvailable();

// Limits of one run. A search or a download is bounded so a yt-dlp that hangs cannot keep a
// window waiting for ever; the version query gets 10 seconds.
inline constexpr std::chrono::milliseconds kYtdlpTimeOut = std::chrono::minutes(5);
inline constexpr std::chrono::milliseconds kYtdlpVersionTimeOut = std::chrono::seconds(10);

struct YtdlpRun {
    bool started = false;
    bool timed_out = false;
    bool cancelled = false;
    int exit_code = -1;
    std::string output;  // UTF-8; invalid bytes replaced, zero bytes dropped
};

// Runs yt-dlp with `arguments`. Blocks: for worker threads only. A set `cancel` ends it.
YtdlpRun RunYtdlpProcess(const std::vector<std::string>& arguments,
                         std::chrono::milliseconds time_out = kYtdlpTimeOut,
                         const std::atomic<bool>* cancel = nullptr);
// Its output; empty when yt-dlp is missing, did not start, or was ended early.
std::string RunYtdlp(const std::vector<std::string>& arguments,
                     const std::atomic<bool>* cancel = nullptr);
// "--version", trailing line feeds, carriage returns and spaces removed; empty on failure.
std::string YtdlpVersion();

}  // namespace lumen::youtube
