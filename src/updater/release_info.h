// What one update check found out about the newest release, handed from the checking thread to
// the main thread.
#pragma once

#include <string>

namespace lumen::updater {

// The program's own version and build commit, compared with a release's.
struct BuildIdentity {
    std::string version;  // "1.25"
    std::string commit;   // the first 7 hexadecimal digits of the commit built from
};

struct ReleaseInfo {
    bool update_available = false;  // the release is newer than this build
    std::string version;            // without a leading "v" or "V"
    std::string commit;             // found in the release notes, or empty
    std::string archive_url;        // the Linux archive (tar or zip) to install from, or empty
    std::string archive_name;       // its asset name, as the checksum list names it
    std::string checksum_url;       // the release's SHA-256 list, or empty
    std::string error;              // translated message when the check failed, else empty
    bool silent = false;            // the automatic check at start-up
};

}  // namespace lumen::updater
