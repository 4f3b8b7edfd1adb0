// SHA-256 digests of downloaded files and the checksum lists published with a release.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumen::updater {

// The SHA-256 digest of a file as 64 lower-case hexadecimal digits; empty when it cannot be
// read.
std::string Sha256OfFile(const std::filesystem::path& file);

// The digest (lower case) that a checksum list gives for the file `name`. Lines are those of
// sha256sum ("<64 hex digits>  name", or " *name" in binary mode) or the tagged form
// ("SHA256 (name) = <64 hex digits>"). nullopt when no line names the file, or when two lines
// name it with different digests.
std::optional<std::string> ListedDigest(std::string_view list, std::string_view name);

}  // namespace lumen::updater
