// Where downloaded episodes go: the downloads folder, a folder per feed when asked for, and a
// file name made from the episode's title that is safe on any file system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "podcasts/feed_scan.h"

namespace lumen::podcasts {

// What the dialog hands to the download queue.
struct EpisodeDownload {
    std::filesystem::path path;
    std::string url;
    bool operator==(const EpisodeDownload&) const = default;
};

// A title usable as a file name: / \ : * ? " < > | and control characters become "_";
// trailing spaces and full stops go (so ".." and "..." become empty); a device name that
// Windows reserves (CON, NUL, COM1... with or without an extension) gets a "_" so the file can
// be copied there; at most kMaxEpisodeNameBytes bytes, cut at a character boundary. May be
// empty.
std::string SafeEpisodeFileName(std::string_view text);
inline constexpr std::size_t kMaxEpisodeNameBytes = 200;

// The extension of the URL's file, with its dot: the URL is cut at its first "?", and the text
// from the last "." is taken when that dot comes after the last "/"; else ".mp3".
std::string DownloadExtension(std::string_view url);

struct DownloadPlan {
    bool no_folder = false;  // the downloads folder is not set: nothing planned
    std::vector<EpisodeDownload> jobs;
    int skipped = 0;  // without an audio URL, or already on disk
};

struct DownloadFolders {
    std::filesystem::path downloads;  // the "Path" setting; empty when not set
    bool organize_by_feed = false;
};

// The jobs for `indices` of `episodes`, in that order. With a folder per feed and a non-empty
// `feed_name`, that folder is created (one level) and used. A file already on disk is skipped;
// a name planned twice in the batch becomes "name (2).ext", "name (3).ext"...
DownloadPlan PlanEpisodeDownloads(const std::vector<PodcastEpisode>& episodes,
                                  const std::vector<int>& indices, const std::string& feed_name,
                                  const DownloadFolders& folders);

}  // namespace lumen::podcasts
