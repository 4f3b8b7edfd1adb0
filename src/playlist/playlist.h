// The play queue: an ordered list of entries (local paths or stream URLs) and the current
// index (-1 = none). Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lumen::playlist {

struct PlaylistState {
    std::vector<std::string> entries;
    int current = -1;
};

PlaylistState& Playlist();
void ResetPlaylist();

void ReplacePlaylist(std::vector<std::string> entries);
void AppendToPlaylist(const std::string& entry);
int PlaylistSize();

// Plays entry `index`: makes it current and hands it to the player installed with
// SetItemPlayer. False when the index is out of range.
bool PlayItem(int index);
// The player: opens and plays one entry (installed by playback).
void SetItemPlayer(std::function<bool(int index, const std::string& entry)> player);

}  // namespace lumen::playlist
