// Importing radio favourites from M3U and PLS playlists and exporting them as M3U.
#pragma once

#include <string>
#include <vector>

namespace lumen::radio {

struct FavoriteEntry {
    std::string name;
    std::string url;
};

// The http(s) stations of a playlist file, by extension (".pls", else M3U); empty when the
// file cannot be read. Bad lines are skipped, never fatal.
std::vector<FavoriteEntry> ReadFavoritesFile(const std::string& path);

// Adds every station of the file (also those already present) and announces the count, or
// "No stations found to import". The number added.
int ImportFavorites(const std::string& path);

// Writes the loaded favourites as UTF-8 M3U with CR LF line ends and announces the count.
// "No favorites to export" with an empty list (false), "Failed to write file" when the file
// cannot be created (false).
bool ExportFavorites(const std::string& path);

}  // namespace lumen::radio
