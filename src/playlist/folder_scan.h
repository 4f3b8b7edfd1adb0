// Turning folders into playlist entries: the folder of one opened file, a folder searched
// recursively, and what the clipboard holds.
#pragma once

#include <string>
#include <vector>

namespace lumen::playlist {

// The 17 audio extensions a folder contributes (".mp3", ".flac", ...), compared in lower case.
bool IsSupportedAudioFile(const std::string& path);

struct FolderListing {
    std::vector<std::string> entries;
    int index = 0;
};

// The supported files of the folder of `path`, in the folder's own order, and the position of
// `path` among them (names compared without regard to case). [path] at 0 when the folder
// cannot be read or `path` is not among them.
FolderListing LoadFolderOfFile(const std::string& path);

// Appends the supported files below `folder` (depth 0), recursively down to 32 levels; symbolic
// links are not followed. Files of a subfolder come where the subfolder is met.
void ScanFolder(const std::string& folder, int depth, std::vector<std::string>& out);

// Sorts paths by their bytes (case-sensitive, no locale; a prefix comes first).
void SortByteOrder(std::vector<std::string>& paths);

struct ClipboardContent {
    std::vector<std::string> file_list;  // a copied file selection (file URIs resolved)
    std::string text;                    // plain text, when there is any
};

// The file list when it gives anything; else the text, one entry per line (stream URLs of
// http, https, mms and rtsp taken as they are, folders searched, supported files taken).
std::vector<std::string> CollectFromClipboard(const ClipboardContent& clipboard);

}  // namespace lumen::playlist
