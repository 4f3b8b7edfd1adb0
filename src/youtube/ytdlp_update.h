// Keeping our own copy of yt-dlp current. The latest release's tag comes from the code-hosting
// API and is compared with the tag of the copy installed last; when they differ (or that copy
// is gone) the release's Linux build is downloaded beside the copy, checked against the
// SHA2-256SUMS list published with the same release, and only then renamed over it. Only the
// copy in our data folder is ever written: the Debian package's /usr/bin/yt-dlp, or any copy
// beside the program, is left alone. Blocking: for the update thread only.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "net/release_json.h"

namespace lumen::youtube {

inline constexpr const char* kYtdlpReleasesPath = "/repos/yt-dlp/yt-dlp/releases/latest";
// Assets of one release on the web host: this folder, the tag, the asset name.
inline constexpr const char* kYtdlpDownloadFolder = "/yt-dlp/yt-dlp/releases/download/";
inline constexpr const char* kYtdlpChecksumList = "SHA2-256SUMS";
// The build that runs wherever python3 does (the Debian package needs python3 as well).
inline constexpr const char* kYtdlpPortableAsset = "yt-dlp";
inline constexpr int kYtdlpRedirectBudget = 3;
// The setting holds at most this many characters.
inline constexpr std::size_t kYtdlpVersionChars = 63;

// The tag of a release answer, read as text: after the first `"tag_name":"` (exactly so, no
// white space anywhere in it) up to the next double quote, no escape decoded. Empty when the
// pattern or the closing quote is missing.
std::string YtdlpReleaseTag(std::string_view answer);

// A tag that may stand in a download path: 1 to 63 letters, digits, ".", "-" or "_", the first
// a letter or a digit.
bool IsUsableTag(std::string_view tag);

enum class YtdlpDecision { kStop, kInstall, kUpToDate };

// No tag: stop. A tag other than the installed version (exact, letter case counts): install.
// The same tag: install only when our copy is missing.
YtdlpDecision DecideYtdlpUpdate(std::string_view installed, std::string_view tag, bool copy_exists);

// The self-contained build for a machine architecture as uname names it ("x86_64",
// "aarch64", "armv7l"); the portable build for any other.
std::string PreferredYtdlpAsset(std::string_view machine);
// This machine's architecture (uname), empty when unknown.
std::string MachineArchitecture();

// `preferred` when the release lists it, else the portable build when listed, else empty.
std::string ChooseYtdlpAsset(const std::vector<net::ReleaseAsset>& assets,
                             std::string_view preferred);

struct YtdlpUpdateSetup {
    std::string api_host;
    std::string web_host;
    std::filesystem::path target;   // our copy: $XDG_DATA_HOME/Lumenplayer/yt-dlp
    std::string installed_version;  // the tag installed last (the YtdlpVersion setting)
    std::string preferred_asset;
    int redirect_budget = kYtdlpRedirectBudget;
};

struct YtdlpUpdateOutcome {
    enum class Result {
        kInstalled,
        kUpToDate,
        kNoAnswer,        // no connection or an empty answer
        kNoTag,           // the answer has no usable tag (an error document, garbage)
        kNoLinuxAsset,    // the release has no build for Linux
        kNoChecksum,      // no checksum list, or it does not name the build
        kDownloadFailed,  // a transfer, the redirect budget, a status, or a file failed
        kNotVerified,     // the download does not match its listed digest
        kCancelled,
    };
    Result result = Result::kNoAnswer;
    std::string tag;
    std::string asset;
    std::string reason;  // why it stopped, for the log (English)
};

// The whole update. Our copy, when there is one, is replaced only by a verified, complete,
// executable file; after any failure it is byte for byte what it was. A set `cancel` flag ends
// it at the next step or transfer block.
YtdlpUpdateOutcome UpdateYtdlp(const YtdlpUpdateSetup& setup,
                               const std::atomic<bool>* cancel = nullptr);

}  // namespace lumen::youtube
