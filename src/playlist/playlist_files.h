// M3U, M3U8 and PLS playlists: read wherever a file can be opened, written by the playlist
// manager. A playlist file never becomes an entry of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumen::playlist {

// By extension: ".m3u", ".m3u8" or ".pls", in any letter case.
bool IsPlaylistFile(const std::string& path);

// The entries of a playlist file; empty when it cannot be read.
std::vector<std::string> ReadPlaylistFile(const std::string& path);

// The entries the text of an M3U / PLS file names, made absolute against `base` (the playlist's
// folder, with its final slash) but not yet searched when they name folders.
std::vector<std::string> M3uEntries(std::string_view content, const std::string& base);
std::vector<std::string> PlsEntries(std::string_view content, const std::string& base);

// Writes "#EXTM3U" and the entries as UTF-8 with a byte-order mark and CR LF line ends,
// replacing the file atomically. False when it cannot be written.
bool WritePlaylistFile(const std::string& path, const std::vector<std::string>& entries);

// `path` itself, or the entries of a playlist file.
std::vector<std::string> ExpandPath(const std::string& path);
// Appends ExpandPath(path) to `list`.
void AppendExpanded(std::vector<std::string>& list, const std::string& path);

// Decodes one line of a playlist: UTF-8 when valid, else Windows-1252.
std::string DecodePlaylistText(const std::string& bytes);

}  // namespace lumen::playlist
