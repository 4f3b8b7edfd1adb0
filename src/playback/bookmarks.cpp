/*
 * Adds a bookmark at the current entry and position and filters the bookmark list for the dialog.
 * A chosen bookmark is played by finding its path in the playlist, or else by making it the whole
 * playlist, and then seeking to its position.
 */
#include "playback/bookmarks.h"

#include "base/ascii_text.h"
#include "base/text_table.h"
#include "playback/now_playing.h"
#include "playback/transport.h"
#include "playlist/playlist.h"
#include "speech/speech_queue.h"

namespace lumen::store {

void BookmarkCurrentPosition() {
    if (!playlist::HasCurrentItem()) return;
    // A negative result from AddBookmark counts as not stored, and nothing is spoken then.
    if (AddBookmark(playlist::CurrentEntry(), playback::CurrentPositionSeconds()) >= 0)
        speech::speak(text::LookUpText("Bookmark added"), true);
}

std::vector<Bookmark> FilterBookmarks(const std::vector<Bookmark>& all,
                                      const std::string& current_entry, bool show_all) {
    std::vector<Bookmark> shown;
    for (const Bookmark& bookmark : all)
        if (show_all || EqualsIgnoreCase(bookmark.path, current_entry)) shown.push_back(bookmark);
    return shown;
}

void JumpToBookmark(const Bookmark& bookmark) {
    const auto& entries = playlist::Playlist().entries;
    int found = -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (EqualsIgnoreCase(entries[i], bookmark.path)) {
            found = static_cast<int>(i);
            break;
        }
    // The first case-insensitive match is used. An entry that is already current is not restarted;
    // it is only seeked.
    if (found >= 0) {
        if (found != playlist::Playlist().current) playlist::PlayItem(found, true);
    } else {
        // Without a match the playlist is replaced by the single file, which then sits at index 0.
        playlist::ReplacePlaylist({bookmark.path});
        playlist::PlayItem(0, true);
    }
    playback::SeekTo(bookmark.position);
}

}  // namespace lumen::store
