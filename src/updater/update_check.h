// One update check: the release list from the code-hosting API, read into a ReleaseInfo.
// Blocks; runs on a worker thread.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "updater/release_info.h"

namespace lumen::updater {

// The release list address split for the request: "https://host/path" or "http://host/path"
// (scheme letter case ignored; the path defaults to "/").
struct ReleaseAddress {
    std::string host;
    std::string path;
    bool secure = true;
};
std::optional<ReleaseAddress> SplitReleaseAddress(const std::string& address);

// Asks `address` for the releases and reads the newest. An address that cannot be used counts
// as no answer. A set `cancel` flag ends the request (no answer either).
ReleaseInfo CheckForUpdate(const std::string& address, const BuildIdentity& own,
                           const std::atomic<bool>* cancel = nullptr);

}  // namespace lumen::updater
