#include "playlist/playlist.h"

#include <utility>

namespace lumen::playlist {

namespace {
std::function<bool(int, const std::string&)> g_item_player;
}

PlaylistState& Playlist() {
    static PlaylistState state;
    return state;
}

void ResetPlaylist() {
    Playlist() = {};
}

void ReplacePlaylist(std::vector<std::string> entries) {
    Playlist().entries = std::move(entries);
    Playlist().current = -1;
}

void AppendToPlaylist(const std::string& entry) {
    Playlist().entries.push_back(entry);
}

int PlaylistSize() {
    return static_cast<int>(Playlist().entries.size());
}

bool PlayItem(int index) {
    PlaylistState& state = Playlist();
    if (index < 0 || index >= static_cast<int>(state.entries.size())) return false;
    state.current = index;
    if (!g_item_player) return false;
    return g_item_player(index, state.entries[static_cast<size_t>(index)]);
}

void SetItemPlayer(std::function<bool(int, const std::string&)> player) {
    g_item_player = std::move(player);
}

}  // namespace lumen::playlist
