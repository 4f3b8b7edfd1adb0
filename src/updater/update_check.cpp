/*
 * Splits a release address into scheme, host and path, fetches it through ReleaseApiGet, and lets
 * ReadRelease judge the answer. An address that does not split leaves the answer empty, which
 * ReadRelease reports as a failed connection.
 */
#include "updater/update_check.h"

#include "base/ascii_text.h"
#include "net/http_client.h"
#include "updater/release_scan.h"

namespace lumen::updater {

std::optional<ReleaseAddress> SplitReleaseAddress(const std::string& address) {
    const std::string lower = AsciiLower(address);
    ReleaseAddress split;
    std::size_t host_start = 0;
    if (lower.starts_with("https://")) {
        host_start = 8;
    } else if (lower.starts_with("http://")) {
        split.secure = false;
        host_start = 7;
    } else {
        return std::nullopt;
    }
    const std::size_t slash = address.find('/', host_start);
    split.host = address.substr(
        host_start, slash == std::string::npos ? std::string::npos : slash - host_start);
    // With no slash after the host, the path is "/".
    split.path = slash == std::string::npos ? "/" : address.substr(slash);
    if (split.host.empty()) return std::nullopt;
    return split;
}

ReleaseInfo CheckForUpdate(const std::string& address, const BuildIdentity& own,
                           const std::atomic<bool>* cancel) {
    std::string answer;
    if (const std::optional<ReleaseAddress> split = SplitReleaseAddress(address))
        answer = net::ReleaseApiGet(split->host, split->path, split->secure, cancel);
    return ReadRelease(answer, own);
}

}  // namespace lumen::updater
