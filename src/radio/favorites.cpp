/*
 * Keeps the favourites in one process-wide vector that every operation indexes into and that is
 * refreshed from the database after changes. Indices come from the dialog's list and are checked
 * with Valid before use. Edits and removals reload only after the store reports success, so a
 * failed write leaves the list as it was.
 */
#include "radio/favorites.h"

#include <utility>

#include "base/ascii_text.h"
#include "base/entry_name.h"
#include "base/text_table.h"
#include "playlist/playlist.h"
#include "speech/speech_queue.h"

namespace lumen::radio {

namespace {

std::vector<store::RadioFavorite>& List() {
    static std::vector<store::RadioFavorite> list;
    return list;
}

bool Valid(int index) {
    return index >= 0 && index < static_cast<int>(List().size());
}

void Say(const char* key) {
    speech::speak(text::LookUpTextUtf8(key), true);
}

}  // namespace

const std::vector<store::RadioFavorite>& Favorites() {
    return List();
}

void LoadFavorites() {
    List() = store::ListFavorites();
}

void PlayFavorite(int index) {
    if (!Valid(index)) return;
    playlist::ReplacePlaylist({List()[index].url});
    playlist::PlayItem(0, true);
}

void CopyFavoriteUrl(int index, const ClipboardWriter& write_clipboard) {
    if (!Valid(index) || !write_clipboard) return;
    if (write_clipboard(List()[index].url)) Say("URL copied");
}

int MoveFavorite(int index, int direction) {
    // `direction` is simply added, so any step whose target is in range moves the entry. For
    // example, index 2 with -1 swaps entries 2 and 1 and returns 1.
    const int target = index + direction;
    if (!Valid(index) || !Valid(target)) return -1;
    std::vector<store::RadioFavorite>& list = List();
    std::swap(list[index], list[target]);
    store::StoreFavoriteOrder(list);
    // The reload reorders by the stored sort order, so the target is checked again before it is
    // announced.
    LoadFavorites();
    if (!Valid(target)) return -1;
    std::string announcement = List()[target].name;
    if (target == 0)
        announcement += text::LookUpTextUtf8(" moved to top");
    else
        announcement += text::LookUpTextUtf8(" moved below ") + List()[target - 1].name;
    speech::speak(announcement, true);
    return target;
}

bool EditFavorite(int index, const std::string& name, const std::string& url) {
    if (!Valid(index)) return false;
    // Only spaces and tabs are stripped.
    const std::string new_name(TrimAscii(name, " \t"));
    const std::string new_url(TrimAscii(url, " \t"));
    if (new_name.empty() || new_url.empty()) return false;
    if (!store::UpdateFavorite(List()[index].id, new_name, new_url)) return false;
    Say("Station updated");
    LoadFavorites();
    return true;
}

int RemoveFavorite(int index) {
    if (!Valid(index)) return -1;
    if (!store::DeleteFavorite(List()[index].id)) return -1;
    Say("Station removed");
    LoadFavorites();
    const int size = static_cast<int>(List().size());
    if (size == 0) return -1;
    // Removing index 4 of five leaves four entries, so 3 is returned. Removing index 1 returns 1,
    // which is now the entry that moved up.
    return index < size ? index : size - 1;
}

void AddResultToFavorites(const std::string& name, const std::string& url) {
    if (url.empty()) {
        Say("Could not get stream URL");
        return;
    }
    if (store::AddFavorite(name, url) < 0) {
        Say("Failed to add station");
        return;
    }
    LoadFavorites();
    Say("Added to favorites");
}

void AddPlayingStreamToFavorites(const AddStationDialog& open_dialog) {
    if (!playlist::HasCurrentItem()) {
        Say("No stream playing");
        return;
    }
    const std::string entry = playlist::CurrentEntry();
    if (!IsWebAddress(entry)) {
        Say("Not a stream");
        return;
    }
    // Reloads first so that the duplicate check sees the database as it is now; URLs are compared
    // without regard to case.
    LoadFavorites();
    for (const store::RadioFavorite& favorite : List()) {
        if (EqualsIgnoreCase(favorite.url, entry)) {
            Say("Stream already in favorites");
            return;
        }
    }
    if (open_dialog && open_dialog(entry)) {
        LoadFavorites();
        Say("Station added");
    }
}

}  // namespace lumen::radio
