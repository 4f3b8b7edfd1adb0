// SHA-256 digests of downloaded files and the checksum lists published with a release.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumen::net {

// The SHA-256 digest of a file as 64 lower-case hexadecimal digits; empty when it cannot be
// read.
std::string Sha256OfFile(const std::filesystem::path& file);

// The digest (lower case) that a checksum list gives for the file `name`. Lines are those of
// sha256sum ("<64 hex digits>  name", or " *name" in binary mode) or the tagged form
// ("SHA256 (name) = <64 hex digits>"). nullopt when no line names the file, or when two lines
// name it with different digests.
std::optional<std::string> ListedDigest(std::string_view list, std::string_view name);

// What a release's checksum list, fetched from the web, gives for one file.
struct ListedDigestFetch {
    enum class Result { kFound, kNotListed, kFailed, kCancelled };
    Result result = Result::kFailed;
    std::string digest;  // kFound: lower case
};

// A checksum list is a few lines; anything longer than this is not one.
inline constexpr std::uint64_t kChecksumListCap = 1u << 20;

// Downloads the list at `list_url` into `scratch` (following at most `redirect_budget`
// redirects, at most kChecksumListCap bytes), reads the digest it gives for `name`, and
// removes `scratch` again. A set `cancel` flag ends the transfer.
ListedDigestFetch FetchListedDigest(const std::string& list_url, std::string_view name,
                                    const std::filesystem::path& scratch, int redirect_budget,
                                    const std::atomic<bool>* cancel = nullptr);

}  // namespace lumen::net
