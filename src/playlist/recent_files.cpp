/*
 * Keeps the recent-files list most recent first, capped at kMaxRecentFiles, and builds its
 * numbered menu texts.
 */
#include "playlist/recent_files.h"

#include <algorithm>

#include "base/ascii_text.h"
#include "base/entry_name.h"

namespace lumen::playlist {

void AddRecentFile(std::vector<std::string>& list, const std::string& path) {
    // Any path containing "://" counts as a URL and is not recorded.
    if (path.empty() || path.find("://") != std::string::npos) return;
    // Removes an earlier copy, ignoring letter case, so that re-playing a file moves it to the
    // front instead of listing it twice.
    std::erase_if(list, [&](const std::string& entry) { return EqualsIgnoreCase(entry, path); });
    list.insert(list.begin(), path);
    if (list.size() > kMaxRecentFiles) list.resize(kMaxRecentFiles);
}

std::vector<std::string> RecentMenuTexts(const std::vector<std::string>& list) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < list.size() && i < kMaxRecentFiles; ++i) {
        const std::string& entry = list[i];
        // (i + 1) % 10 numbers the menu 1 to 9 and gives 0 to the tenth; the "&" marks that digit
        // as the menu mnemonic.
        texts.push_back("&" + std::to_string((i + 1) % 10) + " " + EntryFileName(entry));
    }
    return texts;
}

}  // namespace lumen::playlist
