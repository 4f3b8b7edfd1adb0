/*
 * Reads M3U and PLS playlists into absolute entries and writes M3U. ReadPlaylistFile loads the
 * bytes under a size cap, picks PlsEntries or M3uEntries by extension, and expands each entry that
 * is a folder through ScanFolder. ExpandPath and the public AppendExpanded put playlist files and
 * plain paths behind one call. Text becomes UTF-8 on the way: from UTF-16 when a PLS file starts
 * with a byte-order mark, otherwise kept when it validates as UTF-8 and converted from
 * Windows-1252 when not.
 */
#include "playlist/playlist_files.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/ascii_text.h"
#include "net/utf8_text.h"
#include "playlist/folder_scan.h"
#include "store/ini_document.h"

namespace lumen::playlist {
namespace fs = std::filesystem;

namespace {

// M3U lines longer than this are split into pieces of this size, and each piece is read as its own
// entry.
constexpr size_t kMaxLineBytes = 4095;
constexpr int kMaxPlsEntries = 1000;
// Far beyond any real playlist; a link to an endless device stops here.
constexpr size_t kMaxPlaylistBytes = 64u << 20;

// The dot has to follow the last separator, so "/a.d/file" has no extension and "/a/List.M3U8"
// gives ".m3u8".
std::string Extension(const std::string& path) {
    size_t dot = path.rfind('.');
    size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return AsciiLower(path.substr(dot));
}

// The trailing separator is kept so that base + relative forms a path; a bare file name gives an
// empty base, and relative entries then stay as written.
std::string BaseFolder(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsUrl(const std::string& text) {
    std::string head = AsciiLower(text.substr(0, 8));
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0 ||
           head.rfind("ftp://", 0) == 0;
}

// Rejects C0, C1 and F5..FF as lead bytes, a sequence cut off by the end, and a missing
// continuation byte. For example, "\xC3\xA9" passes, while a lone "\xE9" fails because its two
// continuation bytes are absent.
bool IsValidUtf8(const std::string& bytes) {
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            return false;
        }
        if (i + extra >= n) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        // No overlong forms, surrogates or code points beyond Unicode.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

std::string Windows1252ToUtf8(const std::string& bytes) {
    // 0x80..0x9F differ from Latin-1; the five unassigned codes become U+FFFD.
    static const char16_t kHigh[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string out;
    // Bytes outside 0x80..0x9F keep their value as the code point. Every code point here is below
    // 0x10000, so at most three bytes come out; for example, 0xE9 gives C3 A9.
    for (unsigned char c : bytes) {
        char32_t cp = c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : c;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Absolute texts are URLs, paths from the root, and drive paths of playlists made on Windows;
// everything else is relative to the playlist's folder. Backslashes of relative entries are
// folder separators there, so they become slashes here.
std::string MakeAbsolute(const std::string& entry, const std::string& base) {
    if (IsUrl(entry)) return entry;
    if (!entry.empty() && entry[0] == '/') return entry;
    // A drive path such as "C:\x" is kept unchanged, backslashes included. With base "/music/",
    // the relative "sub\a.mp3" becomes "/music/sub/a.mp3".
    if (entry.size() >= 3 && entry[1] == ':') return entry;
    std::string relative = entry;
    for (char& c : relative)
        if (c == '\\') c = '/';
    return base + relative;
}

void AppendExpanded(const std::string& entry, std::vector<std::string>& out) {
    std::error_code ec;
    // URLs are never looked up on disk. A local folder is replaced by its supported files;
    // anything else, including a missing file or a nested playlist, is kept as an entry.
    if (!IsUrl(entry) && fs::is_directory(entry, ec)) {
        ScanFolder(entry, 0, out);
        return;
    }
    out.push_back(entry);
}

// Text as a C string sees it: a zero byte ends it. (Left in, it would make "folder\0" name the
// folder itself for every sub-folder below it.)
std::string_view CutAtZero(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// UTF-16 text (with its byte-order mark) as UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool big_endian) {
    std::string out;
    const auto unit = [&](size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<uint32_t>(big_endian ? (a << 8 | b) : (b << 8 | a));
    };
    // A trailing odd byte is dropped. A high surrogate followed by a low one forms one code point:
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        out += net::EncodeUtf8(cp);
    }
    return out;
}

// A PLS file as text: UTF-16 when it starts with a UTF-16 byte-order mark (as the profile
// functions read it), else UTF-8 or Windows-1252.
std::string PlsText(std::string_view bytes) {
    // FF FE marks little-endian and FE FF big-endian; the mark itself is not decoded.
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return Utf16ToUtf8(bytes.substr(2), false);
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return Utf16ToUtf8(bytes.substr(2), true);
    return DecodePlaylistText(std::string(bytes));
}

std::optional<std::string> ReadPlaylistBytes(const std::string& path) {
    return store::ReadFileBounded(path, kMaxPlaylistBytes);
}

}  // namespace

std::vector<std::string> M3uEntries(std::string_view content, const std::string& base) {
    // A UTF-8 byte-order mark is skipped.
    if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
    std::vector<std::string> entries;
    while (!content.empty()) {
        const size_t end = content.find('\n');
        const std::string_view line = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
        // Over-long lines count as several pieces.
        for (size_t start = 0; start < line.size() || start == 0; start += kMaxLineBytes) {
            std::string_view piece = CutAtZero(line.substr(start, kMaxLineBytes));
            const size_t first = piece.find_first_not_of(" \t");
            if (first != std::string_view::npos) {
                piece.remove_prefix(first);
                while (!piece.empty() && (piece.back() == '\t' || piece.back() == '\n' ||
                                          piece.back() == '\r' || piece.back() == ' '))
                    piece.remove_suffix(1);
                // Pieces starting with '#', such as #EXTM3U and #EXTINF, are skipped. Each
                // remaining piece is decoded to UTF-8 before being made absolute.
                if (!piece.empty() && piece[0] != '#')
                    entries.push_back(MakeAbsolute(DecodePlaylistText(std::string(piece)), base));
            }
            if (line.size() <= kMaxLineBytes) break;
        }
    }
    return entries;
}

std::vector<std::string> PlsEntries(std::string_view content, const std::string& base) {
    // PlsText has already decoded the whole file, so values are used as they are.
    store::IniDocument ini = store::IniDocument::Parse(PlsText(content));
    std::vector<std::string> entries;
    // Keys File1, File2, ... are read in order up to the first missing or empty one, at most 1000,
    // so a gap in the numbering ends the list.
    for (int n = 1; n <= kMaxPlsEntries; ++n) {
        const std::string value(
            CutAtZero(ini.GetString("playlist", "File" + std::to_string(n), "", 4096)));
        if (value.empty()) break;
        entries.push_back(MakeAbsolute(value, base));
    }
    return entries;
}

std::string DecodePlaylistText(const std::string& bytes) {
    return IsValidUtf8(bytes) ? bytes : Windows1252ToUtf8(bytes);
}

bool IsPlaylistFile(const std::string& path) {
    const std::string extension = Extension(path);
    return extension == ".m3u" || extension == ".m3u8" || extension == ".pls";
}

std::vector<std::string> ReadPlaylistFile(const std::string& path) {
    const std::optional<std::string> content = ReadPlaylistBytes(path);
    // A file the bounded read does not return gives an empty list.
    if (!content) return {};
    const std::string base = BaseFolder(path);
    std::vector<std::string> entries;
    // .m3u8 and every extension other than .pls go to M3uEntries.
    for (const std::string& entry :
         Extension(path) == ".pls" ? PlsEntries(*content, base) : M3uEntries(*content, base))
        AppendExpanded(entry, entries);
    return entries;
}

bool WritePlaylistFile(const std::string& path, const std::vector<std::string>& entries) {
    // Writes a UTF-8 byte-order mark and the #EXTM3U header, then one entry per CRLF-ended line,
    // exactly as given.
    std::string content = "\xEF\xBB\xBF#EXTM3U\r\n";
    for (const std::string& entry : entries) content += entry + "\r\n";
    return store::WriteFileAtomically(path, content);
}

std::vector<std::string> ExpandPath(const std::string& path) {
    // A folder path is returned unexpanded here; only entries read from a playlist are expanded
    // into folders.
    if (IsPlaylistFile(path)) return ReadPlaylistFile(path);
    return {path};
}

void AppendExpanded(std::vector<std::string>& list, const std::string& path) {
    std::vector<std::string> entries = ExpandPath(path);
    list.insert(list.end(), entries.begin(), entries.end());
}

}  // namespace lumen::playlist
