/*
 * Saves the queue and the place in it to the settings file at exit, and reopens them at start; it
 * also keeps per-file positions in the database for long media. WritePlaybackState writes the
 * entries as "Track0" up to "Track<n-1>" plus State keys, and ReadPlaybackState reads them back,
 * skipping gaps and ignoring an implausible count. RestorePlaybackState hands the list to the
 * playlist, opens the current entry and seeks once the open has ended. That happens at once for a
 * file, or through WhenOpened for a URL opened in the background.
 */
#include "playback/playback_state.h"

#include <algorithm>
#include <vector>

#include "playback/media_state.h"
#include "playback/now_playing.h"
#include "playback/open_media.h"
#include "playback/transport.h"
#include "playlist/playlist.h"
#include "store/database.h"
#include "store/settings_file.h"

namespace lumen::store {

namespace {

// The length limit passed to GetString for each path read back, either a queue entry or LastFile.
constexpr size_t kEntryChars = 2048;

// The numbers n below `count` that have a "Track<n>" key, in order. Asking for every number up
// to the count would let a count of 2147483647 hold up the start for minutes; the keys that are
// there give the same entries.
std::vector<int> TrackNumbers(const IniDocument& ini, int count) {
    std::vector<int> numbers;
    for (const std::string& key : ini.Keys("Playlist")) {
        // "Track" plus 1 to 10 characters; ten digits at most keeps std::stoll below overflow
        // (9999999999 fits in a long long).
        if (key.size() < 6 || key.size() > 15 || !EqualsIgnoreCase(key.substr(0, 5), "Track"))
            continue;
        const std::string digits = key.substr(5);
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        if (digits.size() > 1 && digits[0] == '0') continue;  // "Track%d" never writes "Track07"
        const long long n = std::stoll(digits);
        // With TrackCount 3, keys Track0, Track2 and Track7 give 0 and 2; Track7 is dropped.
        if (n < count) numbers.push_back(static_cast<int>(n));
    }
    // The prefix test ignores case, so "Track3" and "TRACK3" can both give 3; the duplicates go
    // here.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

}  // namespace

void WritePlaybackState(IniDocument& ini, const Settings& settings) {
    // Cleared first so that Track keys left over from a longer earlier queue do not survive.
    ini.ClearSection("Playlist");
    if (!settings.remember_state) {
        ini.Set("State", "LastFile", "");
        ini.Set("State", "LastPosition", "0");
        ini.Set("State", "TrackCount", "0");
        ini.Set("State", "CurrentTrack", "0");
        return;
    }
    const playlist::PlaylistState& list = playlist::Playlist();
    ini.Set("State", "TrackCount", std::to_string(list.entries.size()));
    for (size_t i = 0; i < list.entries.size(); ++i)
        ini.Set("Playlist", "Track" + std::to_string(i), list.entries[i]);
    // Written as it stands, possibly out of range; ReadPlaybackState resets an out-of-range value
    // to 0.
    ini.Set("State", "CurrentTrack", std::to_string(list.current));
    if (playlist::HasCurrentItem()) {
        const double position = playback::CurrentPositionSeconds();
        ini.Set("State", "LastFile", playlist::CurrentEntry());
        ini.Set("State", "LastPosition", FormatReal(position, 2));
    } else {
        ini.Set("State", "LastFile", "");
        ini.Set("State", "LastPosition", "0");
    }
}

SavedState ReadPlaybackState(const IniDocument& ini, const Settings& settings) {
    SavedState state;
    if (!settings.remember_state) return state;
    const int count = ini.GetInt("State", "TrackCount", 0);
    int current = ini.GetInt("State", "CurrentTrack", 0);
    // Empty entries are skipped, so the read list is compacted and may be shorter than TrackCount.
    for (int i : TrackNumbers(ini, count)) {
        std::string entry = ini.GetString("Playlist", "Track" + std::to_string(i), "", kEntryChars);
        if (!entry.empty()) state.entries.push_back(std::move(entry));
    }
    if (!state.entries.empty()) {
        // A negative or too-large CurrentTrack falls back to the first entry.
        if (current < 0 || current >= static_cast<int>(state.entries.size())) current = 0;
        state.current = current;
    } else {
        // With no queue saved, LastFile alone becomes a one-entry list; with neither, current
        // stays -1 and nothing opens.
        std::string last = ini.GetString("State", "LastFile", "", kEntryChars);
        if (last.empty()) return state;
        state.entries.push_back(std::move(last));
        state.current = 0;
    }
    state.position = ParseReal(ini.GetString("State", "LastPosition", "0", 32));
    return state;
}

void RestorePlaybackState(const std::filesystem::path& file) {
    const Settings& settings = AppSettings();
    if (!settings.remember_state) return;
    SavedState state = ReadPlaybackState(IniDocument::Load(file), settings);
    // Replaced even when the list is empty, so a failed read leaves an empty queue.
    playlist::ReplacePlaylist(std::move(state.entries));
    if (state.current < 0) return;
    playlist::Playlist().current = state.current;
    // Opened directly: not a new recent file, and no track change is announced.
    const double position = state.position;
    // Captures the position by value because, for a URL, it runs later, after this function has
    // returned; live streams are not sought.
    const auto resume = [position] {
        if (!playback::IsLive() && position > 0) playback::SeekTo(position);
    };
    // A failed open leaves the restored queue in place but skips the seek.
    if (!playback::OpenMedia(playlist::CurrentEntry())) return;
    if (playback::OpenPending())
        playback::WhenOpened([resume](bool opened) {
            if (opened) resume();
        });
    else
        resume();
}

double RememberedPosition(const std::string& entry) {
    const int minutes = AppSettings().remember_pos_minutes;
    if (minutes == 0) return 0;
    if (playback::ActiveEngine() == nullptr) return 0;
    const double length = playback::CurrentLengthSeconds();
    // Only media at least the configured length is remembered: with 10 minutes, a 300-second track
    // gives 0. The length is that of the media now open, not looked up for `entry`.
    if (minutes * 60.0 > length) return 0;
    const double position = GetFilePosition(entry);
    // A stored position at or past the end, or 0, gives 0 so playback starts from the beginning.
    return position > 0 && position < length ? position : 0;
}

void SaveRememberedPosition(const std::string& entry) {
    const int minutes = AppSettings().remember_pos_minutes;
    if (minutes == 0) return;
    // The same threshold as RememberedPosition, so short media never store a position.
    if (playback::ActiveEngine() == nullptr || minutes * 60.0 > playback::CurrentLengthSeconds())
        return;
    SaveFilePosition(entry, playback::CurrentPositionSeconds());
}

}  // namespace lumen::store
