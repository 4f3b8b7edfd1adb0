// Reading a release list answer of the code-hosting API. The answer is not parsed as JSON: the
// newest release and its fields are found by the simple text rules below, which is all the
// check needs and never fails on an answer it does not understand.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "updater/release_info.h"

namespace lumen::updater {

// The newest release: from the first "{" after the first "[" to the brace that closes it,
// braces counted without regard to quotes. nullopt when there is no such object.
std::optional<std::string_view> FirstReleaseObject(std::string_view answer);

// The digits after the first "commit " followed by at least one of [a-f0-9] in the notes, or
// empty: the first group of the regular expression "commit ([a-f0-9]+)".
std::string CommitInNotes(std::string_view notes);
// The same for "**Version:** ([0-9.]+)".
std::string VersionInNotes(std::string_view notes);

// The assets of a release that this system installs from.
struct AssetChoice {
    std::string archive_url;
    std::string archive_name;
    std::string checksum_url;
};

// Reads the "assets" array of a release. With names lower-cased: assets for Windows or macOS
// are ignored; a SHA-256 list ("sha256" or "checksums" in its name) is the checksum list (one
// naming Linux replaces a general one); an archive (.tar.gz, .tgz, .tar.xz, .txz, .tar.bz2,
// .tbz2, .tar or .zip) naming Linux is the archive (a later one replaces an earlier one);
// otherwise the first archive that names no system is the fallback used when none names Linux.
AssetChoice ChooseAssets(std::string_view release);

// Whether an asset name is a zip archive (else a tar archive, compressed or not).
bool IsZipName(std::string_view name);
// The archive ending of an asset name (".tar.gz", ".zip", ...), or empty when it is none.
std::string ArchiveSuffix(std::string_view name);

// The whole check on an answer: the error texts (translated) for an empty answer, no release
// and no Linux archive; otherwise version, commit, assets and whether it is an update for
// `own`: a newer version, or the same version built from another commit.
ReleaseInfo ReadRelease(std::string_view answer, const BuildIdentity& own);

}  // namespace lumen::updater
