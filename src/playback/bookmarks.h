// Bookmarks: a named point in a file, added with M and listed, jumped to and deleted in the
// Bookmarks dialog.
#pragma once

#include <string>
#include <vector>

#include "store/database.h"

namespace lumen::store {

// Command 800: a bookmark of the current entry at the current position. Speaks "Bookmark
// added" when it was stored; says nothing without a current entry or a database.
void BookmarkCurrentPosition();

// The bookmarks shown: all of them, or those of `current_entry` (paths compared without
// regard to case), in the order given (newest first).
std::vector<Bookmark> FilterBookmarks(const std::vector<Bookmark>& all,
                                      const std::string& current_entry, bool show_all);

// Plays the bookmark's entry (the playlist's own entry when it holds it, else the file alone)
// and seeks to its position.
void JumpToBookmark(const Bookmark& bookmark);

}  // namespace lumen::store
