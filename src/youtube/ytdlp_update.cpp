/*
 * Makes one attempt to bring our yt-dlp copy up to the latest release. It asks the release API for
 * the latest release, takes and validates its tag, and compares it with the installed version and
 * with whether our copy exists. When an install is due, it picks a build, requires a checksum list
 * that names that build, and fetches the listed digest. It then downloads the build with a verify
 * callback that hashes the file and marks it executable. Each early exit goes through Stop, which
 * sets the result and reason and keeps any tag or asset already found.
 */
#include "youtube/ytdlp_update.h"

#include <sys/utsname.h>

#include <system_error>

#include "net/checksums.h"
#include "net/http_client.h"

namespace lumen::youtube {

namespace fs = std::filesystem;

namespace {

using Result = YtdlpUpdateOutcome::Result;

// Compares characters directly instead of using isalnum, so the locale does not change which tags
// are accepted.
bool IsAsciiAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load();
}

// Takes the outcome by value, so the tag and asset found so far stay in the returned record for
// the log.
YtdlpUpdateOutcome Stop(YtdlpUpdateOutcome outcome, Result result, std::string reason) {
    outcome.result = result;
    outcome.reason = std::move(reason);
    return outcome;
}

bool Listed(const std::vector<net::ReleaseAsset>& assets, std::string_view name) {
    for (const net::ReleaseAsset& asset : assets)
        if (asset.name == name) return true;
    return false;
}

// Owner read, write and execute; group and others read and execute (0755).
constexpr fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec;

}  // namespace

// For an answer containing `"tag_name":"v1.2"` this returns "v1.2". An escaped quote inside the
// tag ends it early, and any space after the colon makes the pattern miss.
std::string YtdlpReleaseTag(std::string_view answer) {
    constexpr std::string_view kPattern = "\"tag_name\":\"";
    const std::size_t at = answer.find(kPattern);
    if (at == std::string_view::npos) return {};
    const std::size_t start = at + kPattern.size();
    const std::size_t end = answer.find('"', start);
    if (end == std::string_view::npos) return {};
    return std::string(answer.substr(start, end - start));
}

// The first character must be a letter or digit and '/' is never allowed, so tags such as "..",
// ".x" or "a/b" cannot become a path segment of the download folder.
bool IsUsableTag(std::string_view tag) {
    if (tag.empty() || tag.size() > kYtdlpVersionChars || !IsAsciiAlphanumeric(tag.front()))
        return false;
    for (char c : tag)
        if (!IsAsciiAlphanumeric(c) && c != '.' && c != '-' && c != '_') return false;
    return true;
}

// Example: installed "v1", tag "v1" and our copy deleted gives kInstall; installed "v1" and tag
// "V1" also gives kInstall, because the comparison is exact.
YtdlpDecision DecideYtdlpUpdate(std::string_view installed, std::string_view tag,
                                bool copy_exists) {
    if (tag.empty()) return YtdlpDecision::kStop;
    if (installed != tag || !copy_exists) return YtdlpDecision::kInstall;
    return YtdlpDecision::kUpToDate;
}

std::string PreferredYtdlpAsset(std::string_view machine) {
    if (machine == "x86_64") return "yt-dlp_linux";
    if (machine == "aarch64") return "yt-dlp_linux_aarch64";
    if (machine == "armv7l") return "yt-dlp_linux_armv7l";
    // Any other name, and the empty string from a failed uname, falls back to the portable build.
    return kYtdlpPortableAsset;
}

std::string MachineArchitecture() {
    utsname names{};
    if (::uname(&names) != 0) return {};
    return names.machine;
}

std::string ChooseYtdlpAsset(const std::vector<net::ReleaseAsset>& assets,
                             std::string_view preferred) {
    // An empty preference skips straight to the portable build.
    if (!preferred.empty() && Listed(assets, preferred)) return std::string(preferred);
    if (Listed(assets, kYtdlpPortableAsset)) return kYtdlpPortableAsset;
    return {};
}

YtdlpUpdateOutcome UpdateYtdlp(const YtdlpUpdateSetup& setup, const std::atomic<bool>* cancel) {
    YtdlpUpdateOutcome outcome;
    const std::string answer = net::ReleaseApiGet(setup.api_host, kYtdlpReleasesPath, true, cancel);
    // Cancellation is checked before the empty answer, so a cancelled request reports kCancelled
    // rather than kNoAnswer.
    if (Cancelled(cancel)) return Stop(outcome, Result::kCancelled, "cancelled");
    if (answer.empty()) return Stop(outcome, Result::kNoAnswer, "no answer from the release API");

    outcome.tag = YtdlpReleaseTag(answer);
    if (outcome.tag.empty()) return Stop(outcome, Result::kNoTag, "no release tag in the answer");
    if (!IsUsableTag(outcome.tag))
        return Stop(outcome, Result::kNoTag, "the release tag is not a plain version");
    std::error_code ec;
    const bool copy_exists = fs::is_regular_file(setup.target, ec);
    // The stored value is cut to the same 63-character limit a usable tag has, so a longer setting
    // is compared by its first 63 characters.
    const std::string installed = setup.installed_version.substr(0, kYtdlpVersionChars);
    if (DecideYtdlpUpdate(installed, outcome.tag, copy_exists) == YtdlpDecision::kUpToDate)
        return Stop(outcome, Result::kUpToDate, {});

    const std::vector<net::ReleaseAsset> assets = net::ReleaseAssets(answer);
    outcome.asset = ChooseYtdlpAsset(assets, setup.preferred_asset);
    if (outcome.asset.empty())
        return Stop(outcome, Result::kNoLinuxAsset, "the release has no build for Linux");
    // Both the build and the checksum list must be listed before anything is written to disk.
    if (!Listed(assets, kYtdlpChecksumList))
        return Stop(outcome, Result::kNoChecksum, "the release publishes no SHA2-256SUMS");

    // Errors here are ignored; a folder that cannot be made shows up later as a failed download.
    fs::create_directories(setup.target.parent_path(), ec);
    // For tag "v1.2" the folder is "/yt-dlp/yt-dlp/releases/download/v1.2/", shared by the
    // checksum list and the build.
    const std::string folder = std::string(kYtdlpDownloadFolder) + outcome.tag + "/";
    fs::path scratch = setup.target;
    // The checksum list goes to a separate file next to our copy ("yt-dlp.sums" beside "yt-dlp"),
    // so the copy itself is not written at this step.
    scratch += ".sums";
    const net::ListedDigestFetch listed =
        net::FetchListedDigest("https://" + setup.web_host + folder + kYtdlpChecksumList,
                               outcome.asset, scratch, setup.redirect_budget, cancel);
    using Listing = net::ListedDigestFetch::Result;
    if (listed.result == Listing::kCancelled) return Stop(outcome, Result::kCancelled, "cancelled");
    if (listed.result == Listing::kFailed)
        return Stop(outcome, Result::kDownloadFailed, "the checksum list could not be downloaded");
    if (listed.result == Listing::kNotListed)
        return Stop(outcome, Result::kNoChecksum, "SHA2-256SUMS does not list " + outcome.asset);

    bool mismatch = false;
    // Sets mismatch so a wrong hash can be told apart from the other reasons the download call
    // returns false.
    const auto verify = [&](const fs::path& file) {
        if (net::Sha256OfFile(file) != listed.digest) {
            mismatch = true;
            return false;
        }
        std::error_code chmod_error;
        // A chmod failure returns false without setting mismatch, so it is reported as
        // kDownloadFailed.
        fs::permissions(file, kExecutable, chmod_error);
        return !chmod_error;
    };
    const bool replaced =
        net::HttpsDownloadReplace(setup.web_host, folder + outcome.asset, setup.target,
                                  setup.redirect_budget, verify, cancel);
    // Checked in this order so a hash mismatch is reported even when cancellation arrived
    // afterwards, and cancellation before a generic failure.
    if (mismatch)
        return Stop(outcome, Result::kNotVerified,
                    "the download does not match its SHA2-256SUMS digest; the old copy is kept");
    if (Cancelled(cancel)) return Stop(outcome, Result::kCancelled, "cancelled");
    if (!replaced)
        return Stop(outcome, Result::kDownloadFailed,
                    "the download failed (connection, status, redirects or file); the old copy "
                    "is kept");
    outcome.result = Result::kInstalled;
    return outcome;
}

}  // namespace lumen::youtube
