/*
 * Keeps the play queue in one function-local static and moves through it by calling hooks that the
 * rest of the program installs. Settings are read through pointers that SetPlaylistOptions
 * redirects. Every change of entry goes through PlayItem, which marks the queue busy, saves the
 * outgoing position and hands off to TryEntries. TryEntries opens entries in order, skipping
 * failures, and either finishes at once or, for a background open, continues in the when_opened
 * callback. Moves requested while busy are dropped.
 */
#include "playlist/playlist.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/event_hub.h"
#include "base/player_events.h"
#include "base/text_table.h"
#include "playlist/playlist_manager.h"
#include "speech/speech_queue.h"

namespace lumen::playlist {

namespace {

// Attempts are counted across the whole chain, including those resumed in when_opened callbacks,
// so each PlayItem tries ten entries at most.
constexpr int kMaxOpenAttempts = 10;
constexpr double kRestartThresholdSeconds = 3.0;

PlaylistHooks g_hooks;
bool g_default_shuffle = false;
int g_default_repeat = 0;
bool g_default_auto_advance = true;
bool g_default_announce = false;
// g_options never holds a null pointer: it starts on the defaults, and SetPlaylistOptions replaces
// each null with its default, so the dereferences below need no check.
PlaylistOptions g_options{&g_default_shuffle, &g_default_repeat, &g_default_auto_advance,
                          &g_default_announce};

bool ValidIndex(int index) {
    return index >= 0 && index < static_cast<int>(Playlist().entries.size());
}

// An empty hook is not called and yields a value-initialized result instead: false for the bool
// hooks, 0.0 for engine_position, nothing for the void ones.
template <typename F, typename... Args>
auto Call(const F& hook, Args&&... args) {
    using Result = decltype(hook(std::forward<Args>(args)...));
    if (!hook) return Result{};
    return hook(std::forward<Args>(args)...);
}

// The busy flag is cleared on every way out of PlayItem.
struct BusyGuard {
    BusyGuard() { Playlist().busy = true; }
    ~BusyGuard() { Playlist().busy = false; }
};

}  // namespace

PlaylistState& Playlist() {
    static PlaylistState state;
    return state;
}

void ResetPlaylist() {
    Playlist() = {};
}

void SetPlaylistHooks(PlaylistHooks hooks) {
    g_hooks = std::move(hooks);
}

void SetPlaylistOptions(PlaylistOptions options) {
    // Options not given (or given back with {}) use the defaults.
    g_options.shuffle = options.shuffle != nullptr ? options.shuffle : &g_default_shuffle;
    g_options.repeat_mode =
        options.repeat_mode != nullptr ? options.repeat_mode : &g_default_repeat;
    g_options.auto_advance =
        options.auto_advance != nullptr ? options.auto_advance : &g_default_auto_advance;
    g_options.announce_track_change = options.announce_track_change != nullptr
                                          ? options.announce_track_change
                                          : &g_default_announce;
}

void ReplacePlaylist(std::vector<std::string> entries) {
    Playlist().entries = std::move(entries);
    Playlist().current = -1;
}

void AppendToPlaylist(const std::string& entry) {
    Playlist().entries.push_back(entry);
}

void AppendToPlaylist(const std::vector<std::string>& entries) {
    auto& list = Playlist().entries;
    list.insert(list.end(), entries.begin(), entries.end());
}

int PlaylistSize() {
    return static_cast<int>(Playlist().entries.size());
}

bool HasCurrentItem() {
    return ValidIndex(Playlist().current);
}

std::string CurrentEntry() {
    return HasCurrentItem() ? Playlist().entries[static_cast<size_t>(Playlist().current)]
                            : std::string();
}

namespace {

// What follows a successful open.
void FinishPlayItem(bool start_playing) {
    const std::string entry = CurrentEntry();
    Call(g_hooks.add_recent_file, entry);
    if (!start_playing) Call(g_hooks.pause_now);
    events::Publish(events::CurrentItemChanged{Playlist().current});
    // Said once: where the playlist manager's focused list moves to the entry, the screen
    // reader reads it there.
    if (*g_options.announce_track_change && !PlaylistDialogShowsCurrentEntry())
        Call(g_hooks.announce_track, entry);
}

// Tries entry `index` and the ones after it, `attempt` tries having been made already.
void TryEntries(int index, int attempt, bool start_playing) {
    PlaylistState& state = Playlist();
    for (; attempt < kMaxOpenAttempts; ++attempt) {
        if (!ValidIndex(index)) return;
        // current is set before the open, so when every attempt fails it is left on the last entry
        // tried.
        state.current = index;
        // Copy: opening may change the list (a playlist dialog, a restore).
        const std::string entry = state.entries[static_cast<size_t>(index)];
        if (Call(g_hooks.open_media, entry)) {
            if (Call(g_hooks.open_pending) && g_hooks.when_opened) {
                // PlayItem's guard has already cleared busy by the time this runs, so the callback
                // sets it again for its own retries. It resumes at the next entry only while the
                // list holds two or more entries.
                g_hooks.when_opened([index, attempt, start_playing](bool opened) {
                    BusyGuard busy;
                    if (opened)
                        FinishPlayItem(start_playing);
                    else if (Playlist().entries.size() >= 2)
                        TryEntries(index + 1, attempt + 1, start_playing);
                });
                return;
            }
            FinishPlayItem(start_playing);
            return;
        }
        // A single-entry list and the last entry stop the chain; it never wraps to the start.
        if (state.entries.size() < 2 || !ValidIndex(index + 1)) return;
        ++index;
    }
}

}  // namespace

void PlayItem(int index, bool start_playing) {
    PlaylistState& state = Playlist();
    if (state.busy || !ValidIndex(index)) return;
    BusyGuard busy;

    // The outgoing entry's position is saved before TryEntries changes current.
    if (Call(g_hooks.stream_loaded) && HasCurrentItem()) Call(g_hooks.save_remembered_position);
    TryEntries(index, 0, start_playing);
}

void NextItem(bool start_playing) {
    PlaylistState& state = Playlist();
    const int n = PlaylistSize();
    if (n == 0 || state.busy) return;

    int target;
    // Repeat-track replays the current entry. Shuffle draws until the pick differs from current;
    // the loop ends because n >= 2, and when current is -1 any draw counts. Otherwise the next
    // index is taken, and current -1 gives 0.
    if (*g_options.repeat_mode == 1 && HasCurrentItem()) {
        target = state.current;
    } else if (*g_options.shuffle && n >= 2) {
        do {
            target = std::rand() % n;
        } while (target == state.current);
    } else {
        target = state.current + 1;
        if (target >= n) {
            // Past the end, repeat-all restarts at 0 and the other modes call stop.
            if (*g_options.repeat_mode == 2) {
                PlayItem(0, start_playing);
            } else {
                Call(g_hooks.stop);
            }
            return;
        }
    }
    PlayItem(target, start_playing);
}

void PreviousItem() {
    PlaylistState& state = Playlist();
    if (PlaylistSize() == 0 || state.busy) return;
    // More than three seconds into the track, Previous restarts it instead of moving back; at
    // index 0, or with no current item, it plays entry 0.
    if (Call(g_hooks.stream_loaded) && g_hooks.engine_position &&
        g_hooks.engine_position() > kRestartThresholdSeconds) {
        Call(g_hooks.engine_set_position, 0.0);
        events::Publish(events::PositionChanged{});
        return;
    }
    PlayItem(std::max(state.current - 1, 0), true);
}

void MoveByTracks(int count) {
    PlaylistState& state = Playlist();
    const int n = PlaylistSize();
    if (n == 0 || state.busy) return;
    // Widening to long long keeps current + count from overflowing int before the clamp. For
    // example, current 2, count -5 and n 10 give 0. With no current item (-1), even a count of 0
    // plays entry 0.
    long long target = static_cast<long long>(state.current) + count;
    target = std::clamp<long long>(target, 0, n - 1);
    if (target != state.current) PlayItem(static_cast<int>(target), true);
}

void ToggleShuffle() {
    bool& shuffle = *g_options.shuffle;
    shuffle = !shuffle;
    speech::speak(text::LookUpText(shuffle ? "Shuffle on" : "Shuffle off"), true);
    events::Publish(events::ShuffleChanged{shuffle});
    Call(g_hooks.save_settings);
}

void CycleRepeatMode() {
    int& mode = *g_options.repeat_mode;
    // Steps 0 → 1 → 2 → 0, and kNames is indexed by the new mode.
    mode = (mode + 1) % 3;
    static const char* const kNames[] = {"Repeat off", "Repeat track", "Repeat all"};
    speech::speak(text::LookUpText(kNames[mode]), true);
    Call(g_hooks.save_settings);
}

intptr_t EndOfTrackParameter() {
    return !*g_options.auto_advance && *g_options.repeat_mode == 0 ? 1 : 0;
}

bool EndOfTrackStops() {
    // For example, with repeat off, auto-advance on, no shuffle and current 4 of 5 entries, 5 >= 5
    // holds, so playing stops.
    if (*g_options.repeat_mode != 0) return false;
    if (!*g_options.auto_advance) return true;
    const int n = PlaylistSize();
    if (*g_options.shuffle && n >= 2) return false;
    return Playlist().current + 1 >= n;
}

}  // namespace lumen::playlist
