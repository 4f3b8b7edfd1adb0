/*
 * Builds lists of supported audio paths from the file system: the siblings of one file, a
 * recursive folder walk, and clipboard contents that mix file selections, folders, URLs and loose
 * paths. IsSupportedAudioFile filters the files that are gathered, and ScanFolder is the walk that
 * folder paths from the clipboard reach. Each directory query passes an error_code, so an
 * unreadable folder or entry ends or skips quietly instead of throwing.
 */
#include "playlist/folder_scan.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/ascii_text.h"

namespace lumen::playlist {
namespace fs = std::filesystem;

namespace {

constexpr int kMaxDepth = 32;
// File-list paths of this length or longer are skipped without touching the file system.
constexpr size_t kMaxClipboardPath = 32768;

bool IsDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec) && !fs::is_directory(path, ec);
}

std::string_view Trim(std::string_view line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    size_t end = line.find_last_not_of(" \t");
    return line.substr(start, end - start + 1);
}

}  // namespace

// Only '/' ends the folder part, so a dot in a folder name is not taken for an extension. For
// example, "/x.mp3/song" has no extension and is rejected, while "/m/A.FLAC" gives ".flac" and is
// accepted.
bool IsSupportedAudioFile(const std::string& path) {
    static constexpr std::array<std::string_view, 17> kExtensions = {
        ".mp3",  ".wav",  ".ogg", ".oga", ".flac", ".m4a",  ".m4b", ".wma", ".aac",
        ".opus", ".aiff", ".ape", ".wv",  ".mid",  ".midi", ".dff", ".dsf"};
    // The extension runs from the last "." of the name; a name without one has none.
    std::string_view name = path;
    if (size_t slash = name.find_last_of('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string extension = AsciiLower(name.substr(dot));
    return std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end();
}

FolderListing LoadFolderOfFile(const std::string& path) {
    FolderListing alone{{path}, 0};
    size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return alone;
    // folder keeps its trailing separator so that folder + file forms the full path; name is
    // lower-cased for the case-blind match below.
    const std::string folder = path.substr(0, separator + 1);
    const std::string name = AsciiLower(path.substr(separator + 1));

    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return alone;
    FolderListing listing;
    int found = -1;
    // A failed step ends the walk but keeps the entries met so far; `path` then counts only if it
    // was among them.
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code type_error;
        if (it->is_directory(type_error)) continue;
        std::string file = it->path().filename().string();
        if (!IsSupportedAudioFile(file)) continue;
        // Only the first case-blind match is taken, so when "A.mp3" and "a.mp3" both exist, the
        // one earlier in directory order becomes the index.
        if (found < 0 && AsciiLower(file) == name) found = static_cast<int>(listing.entries.size());
        listing.entries.push_back(folder + file);
    }
    if (found < 0) return alone;
    listing.index = found;
    return listing;
}

void ScanFolder(const std::string& folder, int depth, std::vector<std::string>& out) {
    // A zero byte would cut the path short in every call below, so each sub-folder would name
    // the folder itself again.
    if (depth > kMaxDepth || folder.find('\0') != std::string::npos) return;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    // A slash is added unless one is already there, so "/m" and "/m/" both give "/m/song.mp3".
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code type_error;
        // Symbolic links are neither followed nor taken.
        fs::file_status status = it->symlink_status(type_error);
        if (type_error || fs::is_symlink(status)) continue;
        const std::string name = it->path().filename().string();
        if (fs::is_directory(status)) {
            ScanFolder(prefix + name, depth + 1, out);
        } else if (IsSupportedAudioFile(name)) {
            out.push_back(prefix + name);
        }
    }
}

void SortByteOrder(std::vector<std::string>& paths) {
    // Comparing as unsigned char puts bytes 0x80 and above after all ASCII, whether or not char is
    // signed, so UTF-8 names sort after "z".
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
            });
    });
}

std::vector<std::string> CollectFromClipboard(const ClipboardContent& clipboard) {
    std::vector<std::string> entries;
    for (const std::string& path : clipboard.file_list) {
        if (path.size() >= kMaxClipboardPath) continue;
        if (IsDirectory(path))
            ScanFolder(path, 0, entries);
        else if (IsFile(path) && IsSupportedAudioFile(path))
            entries.push_back(path);
    }
    // The text is read only when the file list yielded no entry, including when every listed path
    // was skipped.
    if (!entries.empty()) return entries;

    std::string_view text = clipboard.text;
    while (!text.empty()) {
        // Splitting on either CR or LF makes a CRLF pair yield an empty line, which is skipped
        // below.
        size_t end = text.find_first_of("\r\n");
        std::string line(Trim(text.substr(0, end)));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty()) continue;
        const std::string lower = AsciiLower(line);
        if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 ||
            lower.rfind("mms://", 0) == 0 || lower.rfind("rtsp://", 0) == 0) {
            entries.push_back(line);
        } else if (IsDirectory(line)) {
            ScanFolder(line, 0, entries);
        } else if (IsFile(line) && IsSupportedAudioFile(line)) {
            entries.push_back(line);
        }
    }
    return entries;
}

}  // namespace lumen::playlist
