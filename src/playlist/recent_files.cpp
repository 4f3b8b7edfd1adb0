#include "playlist/recent_files.h"

#include <algorithm>

#include "store/ini_document.h"

namespace lumen::playlist {

void AddRecentFile(std::vector<std::string>& list, const std::string& path) {
    if (path.empty() || path.find("://") != std::string::npos) return;
    std::erase_if(list,
                  [&](const std::string& entry) { return store::EqualsIgnoreCase(entry, path); });
    list.insert(list.begin(), path);
    if (list.size() > kMaxRecentFiles) list.resize(kMaxRecentFiles);
}

std::vector<std::string> RecentMenuTexts(const std::vector<std::string>& list) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < list.size() && i < kMaxRecentFiles; ++i) {
        const std::string& entry = list[i];
        size_t slash = entry.find_last_of("/\\");
        std::string name = slash == std::string::npos ? entry : entry.substr(slash + 1);
        texts.push_back("&" + std::to_string((i + 1) % 10) + " " + name);
    }
    return texts;
}

}  // namespace lumen::playlist
