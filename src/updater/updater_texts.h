// The updater's messages that the program's text table does not hold (checksum verification
// and copies installed by a package), in English and French. Other keys are looked up in the
// text table.
#pragma once

#include <string>

namespace lumen::updater {

inline constexpr const char* kNoChecksumList =
    "The update was not installed: the release publishes no SHA-256 checksum list, so the "
    "download cannot be verified.";
inline constexpr const char* kNotInChecksumList =
    "The update was not installed: the release's checksum list does not name the file to "
    "download, so it cannot be verified.";
inline constexpr const char* kChecksumMismatch =
    "The update was not installed: the downloaded file does not match the SHA-256 checksum "
    "published with the release. The file was deleted.";
inline constexpr const char* kInstalledByPackage =
    "This copy of Lumenplayer was installed by a package and its folder cannot be changed. "
    "Please update it through the package manager that installed it.";

// The text for `key` in the interface language.
std::string UpdaterText(const char* key);

}  // namespace lumen::updater
