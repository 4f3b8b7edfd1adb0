// The play queue: an ordered list of entries (local paths or stream URLs) and the current
// index (-1 = none), and moving through it: next, previous, by a number of tracks, shuffle,
// repeat, and the end of a track. Main thread only. Changes are published as events
// (CurrentItemChanged, PositionChanged, ShuffleChanged).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lumen::playlist {

struct PlaylistState {
    std::vector<std::string> entries;
    int current = -1;
    bool busy = false;  // set while PlayItem opens an entry: guards against re-entry
};

// What moving through the queue needs from the rest of the program. Unset hooks are skipped.
struct PlaylistHooks {
    std::function<bool(const std::string& entry)> open_media;  // opens and starts playing
    // An open that returned true is still going on in the background (a URL) ...
    std::function<bool()> open_pending;
    // ... and this is how to hear of its end (true when it plays).
    std::function<void(std::function<void(bool opened)>)> when_opened;
    std::function<bool()> stream_loaded;             // an output stream exists
    std::function<void()> pause_now;                 // pause the new stream at once
    std::function<void()> stop;                      // the transport's Stop
    std::function<void()> save_remembered_position;  // of the outgoing entry
    std::function<void(const std::string& entry)> add_recent_file;
    std::function<void(const std::string& entry)> announce_track;
    // The engine's position in seconds (0 when no engine is active), and moving it.
    std::function<double()> engine_position;
    std::function<void(double seconds)> engine_set_position;
    std::function<void()> save_settings;
};

// The settings this module reads and changes (shared with the settings file).
struct PlaylistOptions {
    bool* shuffle = nullptr;
    int* repeat_mode = nullptr;  // 0 off, 1 repeat track, 2 repeat all
    bool* auto_advance = nullptr;
    bool* announce_track_change = nullptr;
};

PlaylistState& Playlist();
void ResetPlaylist();
void SetPlaylistHooks(PlaylistHooks hooks);
// Points the module at the settings it reads and changes; {} goes back to its own defaults.
void SetPlaylistOptions(PlaylistOptions options);

void ReplacePlaylist(std::vector<std::string> entries);
void AppendToPlaylist(const std::string& entry);
void AppendToPlaylist(const std::vector<std::string>& entries);
int PlaylistSize();
bool HasCurrentItem();
std::string CurrentEntry();

// Loads entry `index`, skipping forward over entries that fail to open (ten attempts at
// most); with `start_playing` false the new stream is paused at once. An entry opened in the
// background (a URL) carries on from there when its open ends.
void PlayItem(int index, bool start_playing = true);
void NextItem(bool start_playing = true);
void PreviousItem();
void MoveByTracks(int count);
void ToggleShuffle();
void CycleRepeatMode();

// lParam of command 204 posted at the end of a track: 1 when the next entry is only to be
// loaded (neither auto-advance nor repeat), 0 when it is to play.
intptr_t EndOfTrackParameter();
// Whether the end of the current item ends playing: no repeat, and either no auto-advance or
// no item after it (shuffle always finds one in a list of two or more).
bool EndOfTrackStops();

}  // namespace lumen::playlist
