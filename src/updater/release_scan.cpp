/*
 * Picks the newest release out of the raw API answer by text search and turns it into a
 * ReleaseInfo. FirstReleaseObject cuts out the first release object. CommitInNotes and
 * VersionInNotes scan its notes, and ChooseAssets picks the archive and the checksum list from its
 * assets. ReadRelease combines these and compares the result with the running build, returning
 * early with an error text at the first missing piece and leaving the later fields empty.
 */
#include "updater/release_scan.h"

#include <array>
#include <cstddef>

#include "base/ascii_text.h"
#include "base/text_table.h"
#include "net/release_json.h"
#include "updater/version_compare.h"

namespace lumen::updater {

using net::ReadField;

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != kNone;
}

bool ContainsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts)
        if (Contains(text, part)) return true;
    return false;
}

// Names of assets built for another system.
bool IsForAnotherSystem(std::string_view lower) {
    // Plain substring tests on the lower-cased name, so "player-macos.tar.gz" is skipped wherever
    // the word appears in it.
    return ContainsAny(lower, {"windows", "win64", "win32", "win-", "-win", ".exe", ".msi", "macos",
                               "darwin", "mac-", "-mac", ".dmg"});
}

bool IsChecksumList(std::string_view lower) {
    return ContainsAny(lower, {"sha256", "checksums"});
}

// The first match of `prefix` followed by at least one character of `allowed`: the run of
// those characters (the first group of "prefix([allowed]+)").
template <class Allowed>
std::string FirstRunAfter(std::string_view text, std::string_view prefix, Allowed allowed) {
    // Tries each occurrence of the prefix in turn. In "commit  abc commit 1f3e", the first is
    // followed by a space and yields nothing, so the second gives "1f3e".
    for (std::size_t at = text.find(prefix); at != kNone; at = text.find(prefix, at + 1)) {
        std::size_t end = at + prefix.size();
        while (end < text.size() && allowed(text[end])) ++end;
        if (end > at + prefix.size())
            return std::string(text.substr(at + prefix.size(), end - at - prefix.size()));
    }
    return {};
}

}  // namespace

std::optional<std::string_view> FirstReleaseObject(std::string_view answer) {
    const std::size_t bracket = answer.find('[');
    if (bracket == kNone) return std::nullopt;
    // The object starts at the first brace after the array's bracket; ClosingBracket counts
    // nesting from there.
    const std::size_t open = answer.find('{', bracket);
    if (open == kNone) return std::nullopt;
    const std::size_t close = net::ClosingBracket(answer, open, '{', '}');
    if (close == kNone) return std::nullopt;
    // close - open + 1 keeps both braces.
    return answer.substr(open, close - open + 1);
}

std::string CommitInNotes(std::string_view notes) {
    return FirstRunAfter(notes, "commit ",
                         [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string VersionInNotes(std::string_view notes) {
    return FirstRunAfter(notes, "**Version:** ",
                         [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

bool IsZipName(std::string_view name) {
    return ArchiveSuffix(name) == ".zip";
}

std::string ArchiveSuffix(std::string_view name) {
    const std::string lower = AsciiLower(name);
    for (std::string_view suffix :
         {".tar.gz", ".tgz", ".tar.xz", ".txz", ".tar.bz2", ".tbz2", ".tar", ".zip"}) {
        // The name must be longer than the suffix, so a bare ".zip" is not an archive.
        if (lower.size() > suffix.size() && lower.ends_with(suffix)) return std::string(suffix);
    }
    return {};
}

AssetChoice ChooseAssets(std::string_view release) {
    AssetChoice choice;
    // Holds an archive that names no system; it is used only when no Linux archive turns up.
    AssetChoice fallback;
    // Whether the checksum list chosen so far names Linux. The first such list wins, and no
    // general list can replace it afterwards.
    bool linux_checksums = false;
    for (const net::ReleaseAsset& asset : net::ReleaseAssets(release)) {
        const std::string& name = asset.name;
        const std::string& url = asset.url;
        const std::string lower = AsciiLower(name);
        const bool names_linux = Contains(lower, "linux");
        if (IsChecksumList(lower)) {
            if (IsForAnotherSystem(lower)) continue;
            if (names_linux && !linux_checksums) {
                choice.checksum_url = url;
                linux_checksums = true;
            } else if (choice.checksum_url.empty()) {
                choice.checksum_url = url;
            }
            continue;
        }
        // Skips assets built for another system and names with no archive ending.
        if (IsForAnotherSystem(lower) || ArchiveSuffix(lower).empty()) continue;
        if (names_linux) {
            // A later Linux archive overwrites an earlier one.
            choice.archive_url = url;
            choice.archive_name = name;
        } else if (fallback.archive_url.empty()) {
            fallback.archive_url = url;
            fallback.archive_name = name;
        }
    }
    if (choice.archive_url.empty()) {
        choice.archive_url = fallback.archive_url;
        choice.archive_name = fallback.archive_name;
    }
    return choice;
}

ReleaseInfo ReadRelease(std::string_view answer, const BuildIdentity& own) {
    ReleaseInfo info;
    if (answer.empty()) {
        info.error =
            text::LookUpText("Failed to connect to GitHub. Please check your internet connection.");
        return info;
    }
    const std::optional<std::string_view> release = FirstReleaseObject(answer);
    if (!release) {
        info.error = text::LookUpText("No releases found.");
        return info;
    }
    // Version and commit come from the release notes first.
    const std::string notes = ReadField(*release, "body");
    info.commit = CommitInNotes(notes);
    info.version = VersionInNotes(notes);
    // The tag name is the fallback when the notes give no version.
    if (info.version.empty()) info.version = ReadField(*release, "tag_name");
    if (!info.version.empty() && (info.version[0] == 'v' || info.version[0] == 'V'))
        info.version.erase(0, 1);

    AssetChoice assets = ChooseAssets(*release);
    info.archive_url = std::move(assets.archive_url);
    info.archive_name = std::move(assets.archive_name);
    info.checksum_url = std::move(assets.checksum_url);
    if (info.archive_url.empty()) {
        // Shown as "No Linux download available for this release."
        info.error = text::LookUpText("No Windows download available for this release.");
        return info;
    }

    // Two comparisons tell equal versions from older ones: `same` is true only when neither side
    // is newer, e.g. 1.25 against 1.25.
    const bool newer = IsNewerVersion(info.version, own.version);
    const bool same = !newer && !IsNewerVersion(own.version, info.version);
    // Only the first 7 digits are compared, matching the build's short commit. Notes without a
    // commit never make a same-version release an update.
    const bool commit_differs =
        !info.commit.empty() && info.commit.substr(0, 7) != own.commit.substr(0, 7);
    // An older release is never an update, whatever its commit.
    info.update_available = newer || (same && commit_differs);
    return info;
}

}  // namespace lumen::updater
