/*
 * Turns episode titles and URLs into file names Windows accepts, and plans which episodes to
 * download where. PlanEpisodeDownloads picks the downloads folder, optionally a per-feed subfolder
 * it creates, and skips episodes with no audio URL or whose file already exists. Names that repeat
 * within one plan get " (2)", " (3)" and so on.
 */
#include "podcasts/episode_files.h"

#include <algorithm>
#include <array>
#include <set>
#include <system_error>

namespace lumen::podcasts {

namespace fs = std::filesystem;

namespace {

// Characters that Windows forbids in file names; each becomes '_'.
constexpr std::string_view kUnsafeCharacters = "/\\:*?\"<>|";

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9, alone or before a dot, in any letter case.
bool IsReservedDeviceName(std::string_view name) {
    // Example: "nul.txt" gives the stem "nul", which matches NUL after upper-casing.
    const std::string_view stem = name.substr(0, name.find('.'));
    std::string upper;
    for (char c : stem) upper += AsciiUpper(c);
    while (!upper.empty() && upper.back() == ' ') upper.pop_back();
    static constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(kDevices.begin(), kDevices.end(), upper) != kDevices.end()) return true;
    // Only digits 1 to 9 count, so "COM0" and "COM10" are not reserved.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '1' && upper[3] <= '9';
}

// The longest prefix of at most `limit` bytes that does not split a UTF-8 sequence.
std::string_view Utf8Prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

void TrimTrailingSpacesAndStops(std::string& name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
}

}  // namespace

std::string SafeEpisodeFileName(std::string_view text) {
    std::string name;
    name.reserve(text.size());
    for (char c : text) {
        // Bytes from 0x80 up are kept, so UTF-8 text survives; only ASCII controls are replaced.
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        name += control || kUnsafeCharacters.find(c) != std::string_view::npos ? '_' : c;
    }
    // Trimmed again after truncation, because cutting "abc. def" to 4 bytes leaves "abc." with a
    // new trailing stop.
    TrimTrailingSpacesAndStops(name);
    name = std::string(Utf8Prefix(name, kMaxEpisodeNameBytes));
    TrimTrailingSpacesAndStops(name);
    // After the device name itself: "CON.txt" becomes "CON_.txt".
    if (IsReservedDeviceName(name)) name.insert(std::min(name.find('.'), name.size()), "_");
    return name;
}

std::string DownloadExtension(std::string_view url) {
    // Example: "/media/ep1.m4a?t=1" gives ".m4a". A dot only in a folder name, as in "/v1.2/ep",
    // does not count, and ".mp3" is used.
    const std::string_view path = url.substr(0, url.find('?'));
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
        return std::string(path.substr(dot));
    return ".mp3";
}

DownloadPlan PlanEpisodeDownloads(const std::vector<PodcastEpisode>& episodes,
                                  const std::vector<int>& indices, const std::string& feed_name,
                                  const DownloadFolders& folders) {
    DownloadPlan plan;
    // Without a folder, the plan has no jobs, only the no_folder flag.
    if (folders.downloads.empty()) {
        plan.no_folder = true;
        return plan;
    }
    fs::path folder = folders.downloads;
    if (folders.organize_by_feed) {
        const std::string feed_folder = SafeEpisodeFileName(feed_name);
        if (!feed_folder.empty()) {
            folder /= feed_folder;
            std::error_code ignored;
            // Errors are ignored; an existing folder is fine, and the checks below run with error
            // codes.
            fs::create_directory(folder, ignored);
        }
    }
    std::set<std::string> planned;
    for (int index : indices) {
        // Out-of-range indices are dropped without counting as skipped.
        if (index < 0 || index >= static_cast<int>(episodes.size())) continue;
        const PodcastEpisode& episode = episodes[static_cast<std::size_t>(index)];
        if (episode.audio_url.empty()) {
            ++plan.skipped;
            continue;
        }
        std::string base = SafeEpisodeFileName(episode.title);
        if (base.empty()) base = "episode";
        const std::string extension = SafeEpisodeFileName(DownloadExtension(episode.audio_url));
        std::string file_name = base + extension;
        std::error_code ec;
        // Only the unnumbered name is checked on disk; the numbering below checks only against
        // names planned in this call.
        if (fs::exists(folder / file_name, ec)) {
            ++plan.skipped;
            continue;
        }
        // Example: two episodes titled "News" give "News.mp3" and "News (2).mp3".
        for (int n = 2; planned.contains(file_name); ++n)
            file_name = base + " (" + std::to_string(n) + ")" + extension;
        planned.insert(file_name);
        plan.jobs.push_back({folder / file_name, episode.audio_url});
    }
    return plan;
}

}  // namespace lumen::podcasts
