// The per-user cache of YouTube audio ($XDG_CACHE_HOME/Lumenplayer/YouTubeCache) and the
// download folder (XDG Downloads/Lumenplayer/YouTube). Entries are "yt-<id><extension>", a
// ".v2" marker (downloaded with chapter marks) and a ".refresh" re-download. The downloads
// block their thread: run them on workers.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace lumen::youtube {

std::filesystem::path CacheFolder();
std::filesystem::path DownloadFolder();
// $TMPDIR/Lumenplayer: a temporary folder of earlier versions, only cleaned up.
std::filesystem::path FormerTempFolder();

// The cached audio of `id` (made safe first): the first existing of .m4a .mp4 .aac .mp3 .webm
// .opus, or empty.
std::filesystem::path GetCachedAudio(const std::string& id);
// The cached file, else downloads it with yt-dlp into the cache (with its marker); empty when
// that fails.
std::filesystem::path DownloadToCache(const std::string& id, const std::atomic<bool>* cancel);
void WriteCacheMarker(const std::string& id);
bool HasCacheMarker(const std::string& id);
// A finished background re-download replaces the cached file.
void FinishCacheRefresh(const std::string& id);
// No marker and no re-download yet: runs one (blocking; the caller puts it on a worker).
bool CacheRefreshNeeded(const std::string& id);
void RunCacheRefresh(const std::string& id, const std::atomic<bool>* cancel);

// The "&Download" command: the audio saved as SafeVideoFileName(title) in the download
// folder; the file, or empty.
std::filesystem::path DownloadYouTubeAudio(const std::string& id, const std::string& title,
                                           const std::atomic<bool>* cancel);

// Total bytes of the "yt-*" files in the cache folder, and deleting them (the count deleted).
std::uint64_t YouTubeCacheSize();
int ClearYouTubeCache();
void CleanupYouTubeTemp();

}  // namespace lumen::youtube
