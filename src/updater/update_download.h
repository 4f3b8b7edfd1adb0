// Downloading a release archive and verifying it against the release's SHA-256 checksum list,
// on the download thread. The list is fetched first: a release that cannot be verified is not
// downloaded at all. Nothing that fails verification is kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace lumen::updater {

// Shared by the download thread (byte counts) and the main thread (the cancel flag).
struct DownloadProgressState {
    std::atomic<bool> cancel{false};
    std::atomic<std::uint64_t> downloaded{0};
    std::atomic<std::uint64_t> total{0};      // 0 when the server gave no length
    std::atomic<bool> report_pending{false};  // a progress message is on its way
};

struct DownloadRequest {
    std::string archive_url;
    std::string archive_name;  // as the checksum list names it
    std::string checksum_url;
    std::filesystem::path temp_folder;
};

struct DownloadOutcome {
    enum class Result { kDownloaded, kCancelled, kFailed, kNotVerified };
    Result result = Result::kFailed;
    std::filesystem::path archive;  // kDownloaded: the verified archive
    std::filesystem::path folder;   // kDownloaded: its private folder
    std::string title;              // kFailed, kNotVerified: the message box, translated
    std::string message;
};

// The temporary-name token of a download: the millisecond tick count and the process id in
// hexadecimal ("%llx%x").
std::string TemporaryNameToken();

// Downloads into a private folder made in `request.temp_folder`: the checksum list, then the
// archive as "Lumenplayer-update-<token><ending>", with a redirect budget of 5 for each.
// `report` is called (on this thread) after each block of the archive has updated the counts.
// A set cancel flag ends the transfer, also while it waits for the server.
DownloadOutcome DownloadUpdate(const DownloadRequest& request, DownloadProgressState& state,
                               const std::function<void()>& report);

}  // namespace lumen::updater
