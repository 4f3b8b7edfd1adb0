/*
 * Turns M3U and PLS playlists into favourite entries and writes the favourites back out as M3U.
 * ReadFavoritesFile picks a reader by extension. Both readers decode their text with the playlist
 * decoder, keep only http and https addresses, and use the URL as the name when no title is given.
 * ImportFavorites stores what was read and reloads the shared list only when something was added.
 * ExportFavorites writes the list as last loaded, without reloading it.
 */
#include "radio/favorites_files.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/ascii_text.h"
#include "base/text_table.h"
#include "playlist/playlist_files.h"
#include "radio/favorites.h"
#include "speech/speech_queue.h"
#include "store/database.h"
#include "store/ini_document.h"

namespace lumen::radio {

namespace {

// M3U lines are cut into pieces of this size. The PLS limits bound how many numbered entries are
// read and how long each File and Title value may be.
constexpr size_t kMaxLineBytes = 4095;
constexpr int kMaxPlsEntries = 1000;
constexpr size_t kMaxPlsValue = 4096;
constexpr size_t kMaxPlsTitle = 512;

bool IsHttp(const std::string& text) {
    return StartsWithIgnoreCase(text, "http://") || StartsWithIgnoreCase(text, "https://");
}

std::string Extension(const std::string& path) {
    const size_t dot = path.rfind('.');
    // The text after the last dot, lower-cased: "Radio.PLS" gives "pls". A path without a dot
    // gives an empty string and is read as M3U.
    return dot == std::string::npos ? std::string() : AsciiLower(path.substr(dot + 1));
}

std::vector<FavoriteEntry> ReadPls(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream content;
    content << in.rdbuf();
    const store::IniDocument ini =
        store::IniDocument::Parse(playlist::DecodePlaylistText(content.str()));
    std::vector<FavoriteEntry> entries;
    for (int n = 1; n <= kMaxPlsEntries; ++n) {
        const std::string number = std::to_string(n);
        std::string url = ini.GetString("playlist", "File" + number, "", kMaxPlsValue);
        // The first missing number ends the list, even when later ones follow.
        if (url.empty()) break;
        // A non-http entry, such as an rtsp address, is skipped without ending the list.
        if (!IsHttp(url)) continue;
        std::string name = ini.GetString("playlist", "Title" + number, "", kMaxPlsTitle);
        entries.push_back({name.empty() ? url : std::move(name), std::move(url)});
    }
    return entries;
}

std::vector<FavoriteEntry> ReadM3u(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::vector<FavoriteEntry> entries;
    std::string pending_title;
    std::string raw;
    bool first = true;
    auto take = [&](const std::string& bytes) {
        const std::string line =
            playlist::DecodePlaylistText(std::string(TrimAscii(bytes, " \t\r\n")));
        if (line.empty()) return;
        if (StartsWithIgnoreCase(line, "#extinf:")) {
            const size_t comma = line.find(',');
            if (comma == std::string::npos) return;
            // "#EXTINF:-1, Radio One" gives "Radio One"; the title waits for the next http line.
            const size_t start = line.find_first_not_of(" \t", comma + 1);
            pending_title = start == std::string::npos ? std::string() : line.substr(start);
        } else if (line[0] == '#') {
            return;
        } else if (IsHttp(line)) {
            entries.push_back({pending_title.empty() ? line : pending_title, line});
            pending_title.clear();
        } else {
            pending_title.clear();  // an rtsp address, a local path: not a station
        }
    };
    while (std::getline(in, raw)) {
        // Only the first line may carry the UTF-8 byte-order mark.
        if (first && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
        first = false;
        // A line longer than the reading buffer arrives in pieces, each read as a line.
        for (size_t at = 0; at == 0 || at < raw.size(); at += kMaxLineBytes) {
            take(raw.substr(at, kMaxLineBytes));
            if (raw.size() <= kMaxLineBytes) break;
        }
    }
    return entries;
}

}  // namespace

std::vector<FavoriteEntry> ReadFavoritesFile(const std::string& path) {
    return Extension(path) == "pls" ? ReadPls(path) : ReadM3u(path);
}

int ImportFavorites(const std::string& path) {
    int count = 0;
    for (const FavoriteEntry& entry : ReadFavoritesFile(path))
        if (store::AddFavorite(entry.name, entry.url) >= 0) ++count;
    if (count == 0) {
        speech::speak(text::LookUpTextUtf8("No stations found to import"), true);
        return 0;
    }
    LoadFavorites();
    char announcement[512];
    std::snprintf(announcement, sizeof announcement,
                  text::LookUpTextUtf8("Imported %d stations").c_str(), count);
    speech::speak(announcement, true);
    return count;
}

bool ExportFavorites(const std::string& path) {
    const std::vector<store::RadioFavorite>& list = Favorites();
    if (list.empty()) {
        speech::speak(text::LookUpTextUtf8("No favorites to export"), true);
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        speech::speak(text::LookUpTextUtf8("Failed to write file"), true);
        return false;
    }
    out << "\xEF\xBB\xBF#EXTM3U\r\n";
    for (const store::RadioFavorite& favorite : list)
        out << "#EXTINF:-1," << favorite.name << "\r\n" << favorite.url << "\r\n";
    out.close();
    // Checked after close so that a failure while flushing the buffered text is also reported.
    if (!out) {
        speech::speak(text::LookUpTextUtf8("Failed to write file"), true);
        return false;
    }
    char announcement[512];
    std::snprintf(announcement, sizeof announcement,
                  text::LookUpTextUtf8("Exported %d stations").c_str(),
                  static_cast<int>(list.size()));
    speech::speak(announcement, true);
    return true;
}

}  // namespace lumen::radio
