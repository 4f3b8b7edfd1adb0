/*
 * Implements the playlist manager's operations on the queue that Playlist() returns: numbered list
 * lines, removing, moving and inserting entries, saving, and the hooks of the open dialog. Each
 * edit first cleans the given rows with ValidRows, changes state.entries in place and then
 * corrects state.current so that it still names the same entry, or -1 once that entry is removed.
 * Removing and inserting speak a count at the end. The dialog's listener and its "shows current
 * entry" callback live in file-level globals. Setting a listener also subscribes to
 * CurrentItemChanged, so a change of the playing entry reaches the dialog through
 * NotifyPlaylistDialog.
 */
#include "playlist/playlist_manager.h"

#include <algorithm>
#include <utility>

#include "base/entry_name.h"
#include "base/event_hub.h"
#include "base/player_events.h"
#include "base/text_table.h"
#include "base/ui_port.h"
#include "playlist/folder_scan.h"
#include "playlist/playlist.h"
#include "playlist/playlist_files.h"
#include "speech/speech_queue.h"

namespace lumen::playlist {

namespace {

// Set and cleared only through SetPlaylistDialogListener; the subscription below exists only while
// this function is non-empty.
std::function<void()> g_dialog_listener;
events::Subscription g_dialog_subscription;
std::function<bool()> g_dialog_shows_current;

// Sorted, without duplicates and without rows the queue does not have.
std::vector<int> ValidRows(std::vector<int> rows) {
    // Example with a queue of 5: {3, -1, 1, 3, 9} becomes {1, 3}. Sorting must come before
    // std::unique, which removes only adjacent duplicates. Callers rely on the ascending order.
    const int size = PlaylistSize();
    std::erase_if(rows, [size](int row) { return row < 0 || row >= size; });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Swaps entries a and b; the current index stays with its entry.
void SwapEntries(int a, int b) {
    PlaylistState& state = Playlist();
    // Both indexes must be valid rows; the callers pass validated rows and neighbours they have
    // range-checked.
    std::swap(state.entries[static_cast<size_t>(a)], state.entries[static_cast<size_t>(b)]);
    if (state.current == a) {
        state.current = b;
    } else if (state.current == b) {
        state.current = a;
    }
}

void SpeakCount(size_t count, const char* what) {
    // The count is put before the translated word as it is, for example "3 removed".
    speech::speak(std::to_string(count) + " " + text::LookUpText(what), true);
}

}  // namespace

std::string PlaylistLine(int index, const std::string& entry) {
    return std::to_string(index + 1) + ". " + EntryFileName(entry);
}

std::vector<std::string> PlaylistLines() {
    const auto& entries = Playlist().entries;
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        lines.push_back(PlaylistLine(static_cast<int>(i), entries[i]));
    return lines;
}

// Calls ValidRows first, so the single pass below can walk `selected` with one cursor,
// next_removed, because the rows are sorted and unique.
std::optional<int> RemoveEntries(std::vector<int> selected) {
    selected = ValidRows(std::move(selected));
    if (selected.empty()) return std::nullopt;
    PlaylistState& state = Playlist();
    // One pass over the queue, however many go: entries below the current one move it up by
    // one each; the current entry itself going leaves no current entry (what plays keeps
    // playing; it is just no longer in the queue).
    const int current = state.current;
    // Counts the removed rows above the current entry. Example: 6 entries, current 4, removing {1,
    // 2} gives current 2; removing {1, 4} gives -1.
    int below_current = 0;
    bool current_removed = false;
    size_t kept = 0, next_removed = 0;
    for (size_t i = 0; i < state.entries.size(); ++i) {
        if (next_removed < selected.size() && selected[next_removed] == static_cast<int>(i)) {
            ++next_removed;
            if (static_cast<int>(i) < current) ++below_current;
            if (static_cast<int>(i) == current) current_removed = true;
            continue;
        }
        // Compacts the vector in place, moving each kept entry down to slot `kept`; nothing is
        // copied until the first removal.
        if (kept != i) state.entries[kept] = std::move(state.entries[i]);
        ++kept;
    }
    state.entries.resize(kept);
    state.current = current_removed ? -1 : current - below_current;
    SpeakCount(selected.size(), "removed");
    return std::min(selected.front(), PlaylistSize() - 1);
}

std::optional<LineSelection> MoveEntriesUp(std::vector<int> selected) {
    selected = ValidRows(std::move(selected));
    // If the top row is selected, nothing moves at all, even rows lower down.
    if (selected.empty() || selected.front() == 0) return std::nullopt;
    LineSelection after;
    for (int s : selected) {
        // Ascending order: with {2, 3}, swap(1,2) and then swap(2,3) carry the entry from row 1
        // down below the block, which now sits at {1, 2}.
        SwapEntries(s - 1, s);
        after.selected.push_back(s - 1);
    }
    // The focus goes to the leading edge of the moved block.
    after.focused = after.selected.front();
    return after;
}

std::optional<LineSelection> MoveEntriesDown(std::vector<int> selected) {
    selected = ValidRows(std::move(selected));
    if (selected.empty() || selected.back() >= PlaylistSize() - 1) return std::nullopt;
    LineSelection after;
    // Descending order for the same reason: {2, 3} does swap(3,4) and then swap(2,3), so the block
    // ends at {3, 4}.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) SwapEntries(*it, *it + 1);
    for (int s : selected) after.selected.push_back(s + 1);
    after.focused = after.selected.back();
    return after;
}

std::optional<int> InsertEntries(const std::vector<std::string>& entries, int focused) {
    if (entries.empty()) return std::nullopt;
    PlaylistState& state = Playlist();
    // Example with 5 entries: focused 2 inserts at 3; focused -1 or 7 appends at 5.
    const int at = focused >= 0 && focused < PlaylistSize() ? focused + 1 : PlaylistSize();
    state.entries.insert(state.entries.begin() + at, entries.begin(), entries.end());
    // A current entry at or after the insertion point moves down by the count. A current of -1
    // never moves, because `at` is at least 0.
    if (state.current >= at) state.current += static_cast<int>(entries.size());
    SpeakCount(entries.size(), "files pasted");
    return at;
}

std::optional<int> PasteEntries(const ClipboardData& clipboard, int focused) {
    return InsertEntries(CollectFromClipboard({clipboard.files, clipboard.text}), focused);
}

std::vector<std::string> SavePlaylistFilters() {
    return {text::LookUpText("M3U Playlist (*.m3u)"), text::LookUpText("M3U8 Playlist (*.m3u8)"),
            text::LookUpText("All Files (*.*)")};
}

void SavePlaylist(UiPort& ui, const std::function<std::string()>& choose_file) {
    const std::vector<std::string>& entries = Playlist().entries;
    if (entries.empty()) {
        ui.ShowMessage(text::LookUpText("Save Playlist"), text::LookUpText("Playlist is empty."),
                       MessageIcon::kInformation);
        return;
    }
    // A missing chooser is treated like a cancelled dialog.
    const std::string path = choose_file ? choose_file() : std::string();
    if (path.empty()) return;
    if (WritePlaylistFile(path, entries)) {
        speech::speak(text::LookUpText("Playlist saved"), true);
    } else {
        ui.ShowMessage(text::LookUpText("Error"), text::LookUpText("Failed to save playlist."),
                       MessageIcon::kError);
    }
}

void SetPlaylistDialogListener(std::function<void()> listener) {
    g_dialog_listener = std::move(listener);
    // Replaces the previous subscription object either way. An empty listener leaves a default
    // Subscription, so no CurrentItemChanged handler is registered.
    g_dialog_subscription =
        g_dialog_listener ? events::Subscribe<events::CurrentItemChanged>(
                                [](const events::CurrentItemChanged&) { NotifyPlaylistDialog(); })
                          : events::Subscription();
}

void NotifyPlaylistDialog() {
    if (g_dialog_listener) g_dialog_listener();
}

void SetPlaylistDialogShowsCurrentEntry(std::function<bool()> shows) {
    g_dialog_shows_current = std::move(shows);
}

bool PlaylistDialogShowsCurrentEntry() {
    // An empty callback counts as false.
    return g_dialog_shows_current && g_dialog_shows_current();
}

int FollowedLine(bool follow_playback) {
    // Also -1 when following is off or HasCurrentItem() is false.
    return follow_playback && HasCurrentItem() ? Playlist().current : -1;
}

}  // namespace lumen::playlist
