// The local database (Lumenplayer.db): remembered positions, bookmarks, radio favourites,
// podcast subscriptions, scheduled events and the song history. Every SQL statement of the
// program lives behind these operations; callers never write SQL.
//
// One connection for the whole program, main thread only. The database is optional: when it
// is not open every operation answers with its failure value (false, -1, 0 or an empty list)
// and the rest of the program works on. Text is UTF-8, times are seconds since 1970 UTC and
// positions are seconds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lumen::store {

// ---- Connection -------------------------------------------------------------------------

// Opens (creating if missing) the file, sets the busy time-out and WAL journal, creates the
// schema and runs the upgrades. Does nothing and returns true when already open. A file that
// cannot be opened or is not a database leaves the connection closed and the file untouched.
bool OpenDatabase(const std::filesystem::path& file);
void CloseDatabase();
bool IsDatabaseOpen();

// "Now" for the rows the operations stamp; the C library's `time` unless replaced (tests).
// An empty function restores `time`.
void SetDatabaseClock(std::function<std::int64_t()> clock);
std::int64_t DatabaseNow();

// Closes the connection and restores the clock: a fresh module state for tests.
void ResetDatabaseState();

// ---- Remembered positions (`file_positions`) ----------------------------------------------

// Replaces any earlier row of the path. The path is compared exactly (case-sensitive).
void SaveFilePosition(const std::string& path, double seconds);
// 0 when the path has no row or the database is not available.
double GetFilePosition(const std::string& path);

// ---- Bookmarks (`bookmarks`) --------------------------------------------------------------

struct Bookmark {
    int id = 0;
    std::string path;
    double position = 0.0;
    std::int64_t created = 0;
    std::string display_text;  // "file name @ m:ss" (see BookmarkDisplayText)
};

// New row id, -1 on failure.
int AddBookmark(const std::string& path, double seconds);
bool DeleteBookmark(int id);
// Newest first (by `created`).
std::vector<Bookmark> ListBookmarks();
// The text after the last slash or backslash of the path (the whole path without either),
// " @ " and the position as "m:ss" / "h:mm:ss".
std::string BookmarkDisplayText(const std::string& path, double position);

// ---- Radio favourites (`radio_favorites`) -------------------------------------------------

struct RadioFavorite {
    int id = 0;
    std::string name;
    std::string url;
    std::int64_t created = 0;
    int sort_order = 0;  // 0 = alphabetical place, positive = placed by hand
};

// New row id, -1 on failure. Goes to the end once the list has been ordered by hand.
int AddFavorite(const std::string& name, const std::string& url);
bool DeleteFavorite(int id);
bool UpdateFavorite(int id, const std::string& name, const std::string& url);
// By `sort_order`, then by name ignoring ASCII letter case.
std::vector<RadioFavorite> ListFavorites();
// Writes 1, 2, 3 ... in the order of the given list; true once the statement was prepared.
bool StoreFavoriteOrder(const std::vector<RadioFavorite>& list);
// Every row back to 0: the listing becomes alphabetical again.
bool ResetFavoriteOrder();

// ---- Podcast subscriptions (`podcast_subscriptions`) --------------------------------------

struct PodcastSubscription {
    int id = 0;
    std::string name;
    std::string feed_url;
    std::string image_url;
    std::int64_t last_updated = 0;
    int sort_order = 0;
};

// New row id; -1 on failure, also for a feed URL that is already subscribed.
int AddSubscription(const std::string& name, const std::string& feed_url,
                    const std::string& image_url);
bool DeleteSubscription(int id);
bool MarkSubscriptionUpdated(int id);
std::vector<PodcastSubscription> ListSubscriptions();
bool StoreSubscriptionOrder(const std::vector<PodcastSubscription>& list);
bool ResetSubscriptionOrder();

// ---- Scheduled events (`scheduled_events`) ------------------------------------------------

struct ScheduledEvent {
    int id = 0;
    std::string name;
    int action = 0;       // 0 playback, 1 recording, 2 both
    int source_type = 0;  // 0 file, 1 radio station
    std::string source_path;
    int radio_station_id = 0;  // `radio_favorites` id for a station source
    std::int64_t scheduled_time = 0;
    int repeat_type = 0;  // 0 once, 1 daily, 2 weekly, 3 weekdays, 4 weekends, 5 monthly
    bool enabled = true;
    std::int64_t last_run = 0;  // 0 = never
    int duration = 0;           // minutes, 0 = no limit
    int stop_action = 0;        // 0 stop both, 1 stop playback, 2 stop recording
    std::string display_text;   // filled by ListScheduledEvents only
};

// Stores every field but `id`, `last_run` (0) and `display_text`. New row id, -1 on failure.
int AddScheduledEvent(const ScheduledEvent& event);
// Rewrites the ten editable fields of the row `event.id`.
bool UpdateScheduledEvent(const ScheduledEvent& event);
bool DeleteScheduledEvent(int id);
bool SetEventEnabled(int id, bool enabled);
bool SetEventLastRun(int id, std::int64_t time);
bool SetEventTime(int id, std::int64_t time);
// Every event by scheduled time, with its display text.
std::vector<ScheduledEvent> ListScheduledEvents();
// Enabled events whose time has come (not after now) and that have not run since it, earliest
// first; without display text.
std::vector<ScheduledEvent> ListDueEvents();
// "[On] Morning news - Record @ 2026-03-02 07:00 (Weekdays)", the time in local time.
std::string ScheduledEventDisplayText(const ScheduledEvent& event);

// ---- Song history (`song_history`) --------------------------------------------------------

struct SongHistoryEntry {
    int id = 0;
    std::string title;
    std::int64_t timestamp = 0;
};

// Stores a stream title unless it is empty or equal (byte for byte) to the newest one; keeps
// the 100 newest rows.
void AddSong(const std::string& title);
// At most 100, newest first.
std::vector<SongHistoryEntry> ListSongs();
void ClearSongs();

}  // namespace lumen::store
