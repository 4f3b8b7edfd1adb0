// The last ten local files played, most recent first (the File menu's "Recent Files").
#pragma once

#include <string>
#include <vector>

namespace lumen::playlist {

inline constexpr size_t kMaxRecentFiles = 10;

// Puts `path` at the front of `list` (an equal entry, compared without regard to case, goes);
// URLs and empty paths are never listed.
void AddRecentFile(std::vector<std::string>& list, const std::string& path);

// The menu texts: "&1 name" ... "&9 name", "&0 name" for the tenth.
std::vector<std::string> RecentMenuTexts(const std::vector<std::string>& list);

}  // namespace lumen::playlist
