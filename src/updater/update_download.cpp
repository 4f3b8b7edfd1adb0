/*
 * Downloads a release archive into a new private folder and checks it against the release's
 * SHA-256 list before handing it back. DownloadUpdate makes the folder, and DownloadInto fetches
 * the checksum list first and only then the archive. For every outcome other than kDownloaded,
 * DownloadUpdate removes the folder and everything in it. The progress callback writes the byte
 * counts into the shared DownloadProgressState and returns the negation of its cancel flag, so the
 * transfer can stop between blocks.
 */
#include "updater/update_download.h"

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <system_error>

#include "base/log.h"
#include "base/text_table.h"
#include "net/checksums.h"
#include "net/http_client.h"
#include "updater/release_scan.h"
#include "updater/updater_texts.h"

namespace lumen::updater {

namespace fs = std::filesystem;

namespace {

// Given to both the checksum-list fetch and the archive download as their redirect budget.
constexpr int kRedirectBudget = 5;

// A folder only this user can enter, so nobody can plant a link where the download goes.
std::optional<fs::path> MakePrivateFolder(const fs::path& parent) {
    // mkdtemp rewrites the trailing six X's in place and creates the directory with mode 0700,
    // which is why the string's own buffer is passed.
    std::string pattern = (parent / "Lumenplayer-update-XXXXXX").native();
    // A missing parent or no permission gives nullopt, which DownloadUpdate turns into the generic
    // download failure.
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    return fs::path(pattern);
}

// Only the title is translated here, from its key; callers pass the message already translated.
DownloadOutcome Failure(DownloadOutcome::Result result, const char* title, std::string message) {
    DownloadOutcome outcome;
    outcome.result = result;
    outcome.title = text::LookUpText(title);
    outcome.message = std::move(message);
    return outcome;
}

DownloadOutcome DownloadFailed() {
    return Failure(DownloadOutcome::Result::kFailed, "Error",
                   text::LookUpText("Failed to download update."));
}

DownloadOutcome NotVerified(const char* reason) {
    return Failure(DownloadOutcome::Result::kNotVerified, "Update Error", UpdaterText(reason));
}

// A cancelled outcome carries no title or message, and OnDownloadEnded shows nothing for it.
DownloadOutcome Cancelled() {
    DownloadOutcome outcome;
    outcome.result = DownloadOutcome::Result::kCancelled;
    return outcome;
}

// The steps in the private folder; the caller removes the folder unless the archive is kept.
DownloadOutcome DownloadInto(const fs::path& folder, const DownloadRequest& request,
                             DownloadProgressState& state, const std::function<void()>& report) {
    // Without a checksum list the archive could never be verified, so nothing is fetched at all.
    if (request.checksum_url.empty()) return NotVerified(kNoChecksumList);
    // The list is saved in the private folder as "checksums" and searched for the archive's name;
    // the cancel flag lets a stalled fetch end.
    const net::ListedDigestFetch expected =
        net::FetchListedDigest(request.checksum_url, request.archive_name, folder / "checksums",
                               kRedirectBudget, &state.cancel);
    using Listed = net::ListedDigestFetch::Result;
    if (expected.result == Listed::kCancelled) return Cancelled();
    if (expected.result == Listed::kFailed) return DownloadFailed();
    if (expected.result == Listed::kNotListed) return NotVerified(kNotInChecksumList);

    // The ending is taken from the listed name, so InstallUpdate can tell a zip from a tar by this
    // file's name.
    const fs::path archive = folder / ("Lumenplayer-update-" + TemporaryNameToken() +
                                       ArchiveSuffix(request.archive_name));
    const bool downloaded = net::DownloadFileWithProgress(
        request.archive_url, archive,
        [&](std::uint64_t written, std::uint64_t total) {
            state.downloaded = written;
            state.total = total;
            if (report) report();
            // Returning false asks the transfer to stop after this block.
            return !state.cancel;
        },
        kRedirectBudget, &state.cancel);
    // Cancel is checked before the result, so a transfer the user stopped counts as cancelled, not
    // as failed.
    if (state.cancel) return Cancelled();
    if (!downloaded) return DownloadFailed();
    const std::string actual = net::Sha256OfFile(archive);
    // Any difference from the listed digest makes the outcome not verified, and DownloadUpdate
    // then deletes the folder with the file.
    if (actual != expected.digest) {
        LogFormat("UPDATE", "The download of %s does not match its checksum",
                  request.archive_name.c_str());
        return NotVerified(kChecksumMismatch);
    }
    DownloadOutcome outcome;
    outcome.result = DownloadOutcome::Result::kDownloaded;
    // The folder is returned too, because it must be removed after the install or at shutdown.
    outcome.archive = archive;
    outcome.folder = folder;
    return outcome;
}

}  // namespace

std::string TemporaryNameToken() {
    using namespace std::chrono;
    // Uses steady-clock milliseconds since the clock's epoch, not wall time.
    const auto ticks = static_cast<unsigned long long>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    char token[40];
    // Example: ticks 0x1a2b3c and pid 4660 give "1a2b3c1234". That is at most 16 + 8 hex digits,
    // well under the 40-byte buffer.
    std::snprintf(token, sizeof token, "%llx%x", ticks, static_cast<unsigned>(::getpid()));
    return token;
}

DownloadOutcome DownloadUpdate(const DownloadRequest& request, DownloadProgressState& state,
                               const std::function<void()>& report) {
    const std::optional<fs::path> folder = MakePrivateFolder(request.temp_folder);
    if (!folder) return DownloadFailed();
    DownloadOutcome outcome = DownloadInto(*folder, request, state, report);
    // Only a verified archive keeps its folder; every other result leaves nothing on disk.
    if (outcome.result != DownloadOutcome::Result::kDownloaded) {
        std::error_code ec;
        fs::remove_all(*folder, ec);
    }
    return outcome;
}

}  // namespace lumen::updater
