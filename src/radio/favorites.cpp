#include "radio/favorites.h"

#include <utility>

#include "base/ascii_text.h"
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

bool StartsWith(const std::string& lower, const char* prefix) {
    return lower.rfind(prefix, 0) == 0;
}

std::string TrimBlanks(const std::string& value) {
    const size_t first = value.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = value.find_last_not_of(" \t");
    return value.substr(first, last - first + 1);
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
    const int target = index + direction;
    if (!Valid(index) || !Valid(target)) return -1;
    std::vector<store::RadioFavorite>& list = List();
    std::swap(list[index], list[target]);
    store::StoreFavoriteOrder(list);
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
    const std::string new_name = TrimBlanks(name);
    const std::string new_url = TrimBlanks(url);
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

bool IsStreamAddress(const std::string& entry) {
    const std::string lower = AsciiLower(entry.substr(0, 8));
    return StartsWith(lower, "http://") || StartsWith(lower, "https://") ||
           StartsWith(lower, "ftp://");
}

void AddPlayingStreamToFavorites(const AddStationDialog& open_dialog) {
    if (!playlist::HasCurrentItem()) {
        Say("No stream playing");
        return;
    }
    const std::string entry = playlist::CurrentEntry();
    if (!IsStreamAddress(entry)) {
        Say("Not a stream");
        return;
    }
    LoadFavorites();
    const std::string lower = AsciiLower(entry);
    for (const store::RadioFavorite& favorite : List()) {
        if (AsciiLower(favorite.url) == lower) {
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
