// The rules behind the playlist manager (Ctrl+P): its list lines, removing, moving and pasting
// entries of the live queue while the current index keeps naming the same entry, saving the
// queue, and telling the open manager that another entry started playing. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumen {
struct ClipboardData;
class UiPort;
}  // namespace lumen

namespace lumen::playlist {

// "%d. %s": the 1-based number of entry `index` and its file name.
std::string PlaylistLine(int index, const std::string& entry);
// One line per entry of the queue.
std::vector<std::string> PlaylistLines();

// Which lines to select after a change: `selected` in ascending order, `focused` the line that
// gets the keyboard focus (one of them).
struct LineSelection {
    std::vector<int> selected;
    int focused = -1;
};

// Removes the selected entries (any order, duplicates and rows out of range ignored) and says
// how many went. Returns the line to select next: the first removed one, or the last line when
// that is past the end (-1 for an emptied queue); nullopt when nothing was selected.
std::optional<int> RemoveEntries(std::vector<int> selected);

// Moves the selected entries one place up or down, the current index following its entry.
// nullopt when nothing moves (no selection, or the block already touches that end).
std::optional<LineSelection> MoveEntriesUp(std::vector<int> selected);
std::optional<LineSelection> MoveEntriesDown(std::vector<int> selected);

// Inserts `entries` after line `focused` (at the end when it is not a valid line) and says how
// many were pasted. Returns the first inserted line; nullopt when there is nothing to insert.
std::optional<int> InsertEntries(const std::vector<std::string>& entries, int focused);
// Ctrl+V: what the clipboard gives (files, folders, stream URLs), inserted as above. Says
// nothing and changes nothing when the clipboard holds nothing usable.
std::optional<int> PasteEntries(const ClipboardData& clipboard, int focused);

// The save dialog's filters and default name.
std::vector<std::string> SavePlaylistFilters();
inline constexpr const char* kDefaultPlaylistName = "playlist.m3u";

// The Save button: an empty queue is only reported; otherwise `choose_file` asks for a name
// (empty when cancelled) and the queue is written there as M3U.
void SavePlaylist(UiPort& ui, const std::function<std::string()>& choose_file);

// The open manager registers itself here while it is open (an empty function when it closes),
// so that another entry starting to play (CurrentItemChanged) reaches it.
void SetPlaylistDialogListener(std::function<void()> listener);
// Calls the listener; does nothing while no manager is open.
void NotifyPlaylistDialog();
// The open manager also says whether its list has the keyboard focus and follows the playing
// entry (an empty function when it closes): the screen reader then reads a new entry there,
// and the player does not announce it a second time.
void SetPlaylistDialogShowsCurrentEntry(std::function<bool()> shows);
bool PlaylistDialogShowsCurrentEntry();
// The line the manager selects when the current entry changed: the current index when
// following is on and an entry is current, else -1.
int FollowedLine(bool follow_playback);

}  // namespace lumen::playlist
