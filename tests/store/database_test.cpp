// The connection: schema on a new file, upgrades of old files, files that are not databases,
// closing and reopening.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "store/database.h"
#include "store/database_test_util.h"
#include "support/temp_folder.h"

namespace lumen::store::testing {
namespace {
namespace fs = std::filesystem;
using lumen::testing::ReadFile;
using lumen::testing::WriteFile;

// One table's expected column names, in declaration order.
struct TableColumns {
    const char* table;
    std::vector<std::string> columns;
};

// Compared in order by ExpectWholeSchema, so an upgrade must append its new columns at the end of
// each table in exactly this order, or a new file and an upgraded one would differ.
const std::vector<TableColumns> kSchema = {
    {"file_positions", {"path", "position", "last_updated"}},
    {"bookmarks", {"id", "path", "position", "created"}},
    {"radio_favorites", {"id", "name", "url", "created", "sort_order"}},
    {"podcast_subscriptions",
     {"id", "name", "feed_url", "image_url", "last_updated", "sort_order"}},
    {"scheduled_events",
     {"id", "name", "action", "source_type", "source_path", "radio_station_id", "scheduled_time",
      "repeat_type", "enabled", "last_run", "duration", "stop_action"}},
    {"song_history", {"id", "title", "timestamp"}},
};

// Opens its own connection to the file, so it sees what is on disk rather than what the module
// under test reports.
void ExpectWholeSchema(const fs::path& file) {
    RawDatabase raw(file);
    for (const TableColumns& expected : kSchema)
        EXPECT_EQ(raw.ColumnsOf(expected.table), expected.columns) << expected.table;
    // The journal mode is stored in the file itself, so reading it through a second connection
    // shows the database really is in WAL mode.
    EXPECT_EQ(raw.Column("PRAGMA journal_mode;"), std::vector<std::string>{"wal"});
}

TEST_F(DatabaseTest, NewFileGetsTheWholeSchemaInWalMode) {
    // Every test starts closed because the fixture resets the module state in SetUp.
    EXPECT_FALSE(IsDatabaseOpen());
    Open();
    EXPECT_TRUE(IsDatabaseOpen());
    ExpectWholeSchema(file);

    // Already open: success, and the other file is not even created.
    EXPECT_TRUE(OpenDatabase(folder / "other.db"));
    // Opening while already open reports success but touches nothing, so the path is not even
    // created.
    EXPECT_FALSE(fs::exists(folder / "other.db"));
}

TEST_F(DatabaseTest, OlderFileIsUpgradedAndKeepsItsRows) {
    WriteOlderFile(file);
    // Four columns here against five in kSchema proves the file really is in the old layout before
    // the upgrade runs.
    EXPECT_EQ(RawDatabase(file).ColumnsOf("radio_favorites").size(), 4u);

    Open();
    ExpectWholeSchema(file);

    // Rows written by the old layout must survive the upgrade unchanged.
    EXPECT_DOUBLE_EQ(GetFilePosition("/music/long.mp3"), 1234.5);

    const std::vector<Bookmark> bookmarks = ListBookmarks();
    ASSERT_EQ(bookmarks.size(), 1u);
    EXPECT_EQ(bookmarks[0].path, "/books/a.mp3");
    EXPECT_EQ(bookmarks[0].created, 200);
    // The stored position 754.9 s is 12 × 60 + 34.9, and it shows as 12:34, so the seconds are cut
    // rather than rounded.
    EXPECT_EQ(bookmarks[0].display_text, "a.mp3 @ 12:34");

    const std::vector<RadioFavorite> favorites = ListFavorites();
    ASSERT_EQ(favorites.size(), 2u);
    // "zeta" was inserted first (created 300) yet lists second, so with equal orders the tie is
    // broken by name, not by insertion.
    EXPECT_EQ(favorites[0].name, "Alpha");  // every old row has order 0: alphabetical
    EXPECT_EQ(favorites[0].sort_order, 0);
    EXPECT_EQ(favorites[1].name, "zeta");
    EXPECT_EQ(favorites[1].sort_order, 0);
    EXPECT_EQ(favorites[1].url, "http://z");
    EXPECT_EQ(favorites[1].created, 300);

    const std::vector<PodcastSubscription> subscriptions = ListSubscriptions();
    ASSERT_EQ(subscriptions.size(), 1u);
    EXPECT_EQ(subscriptions[0].feed_url, "https://feed");
    EXPECT_EQ(subscriptions[0].image_url, "https://img");
    EXPECT_EQ(subscriptions[0].last_updated, 400);
    EXPECT_EQ(subscriptions[0].sort_order, 0);

    const std::vector<ScheduledEvent> events = ListScheduledEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "News");
    EXPECT_EQ(events[0].action, 1);
    EXPECT_EQ(events[0].repeat_type, 3);
    EXPECT_EQ(events[0].last_run, 450);
    // Old rows have no duration or stop_action column, so the upgrade must fill both with 0.
    EXPECT_EQ(events[0].duration, 0);
    EXPECT_EQ(events[0].stop_action, 0);

    // song_history does not exist in the old file, so this works only if the upgrade created the
    // table.
    AddSong("First title in the new table");
    EXPECT_EQ(ListSongs().size(), 1u);

    // Opening the upgraded file again changes nothing.
    CloseDatabase();
    // A second open runs the upgrade check on a file that is already current; it must neither fail
    // nor duplicate rows.
    Open();
    ExpectWholeSchema(file);
    EXPECT_EQ(ListFavorites().size(), 2u);
}

// What every operation must answer without a database.
struct FailureCheck {
    // Label printed when the check fails.
    const char* operation;
    // Returns true when the operation gave its "no database" answer instead of crashing or
    // pretending to succeed.
    std::function<bool()> fails_gracefully;
};

// Built once on first use and shared by every test that closes or never opens the database.
const std::vector<FailureCheck>& FailureChecks() {
    static const std::vector<FailureCheck> checks = {
        {"SaveFilePosition/GetFilePosition",
         [] {
             // Saving must do nothing without a database, so the following read still gets the 0.0
             // default.
             SaveFilePosition("/a.mp3", 12.0);
             return GetFilePosition("/a.mp3") == 0.0;
         }},
        {"AddBookmark", [] { return AddBookmark("/a.mp3", 1.0) == -1; }},
        {"DeleteBookmark", [] { return !DeleteBookmark(1); }},
        {"ListBookmarks", [] { return ListBookmarks().empty(); }},
        {"AddFavorite", [] { return AddFavorite("n", "http://u") == -1; }},
        {"DeleteFavorite", [] { return !DeleteFavorite(1); }},
        {"UpdateFavorite", [] { return !UpdateFavorite(1, "n", "u"); }},
        {"ListFavorites", [] { return ListFavorites().empty(); }},
        {"StoreFavoriteOrder", [] { return !StoreFavoriteOrder({RadioFavorite{}}); }},
        {"ResetFavoriteOrder", [] { return !ResetFavoriteOrder(); }},
        {"AddSubscription", [] { return AddSubscription("n", "http://f", "") == -1; }},
        {"DeleteSubscription", [] { return !DeleteSubscription(1); }},
        {"MarkSubscriptionUpdated", [] { return !MarkSubscriptionUpdated(1); }},
        {"ListSubscriptions", [] { return ListSubscriptions().empty(); }},
        {"StoreSubscriptionOrder", [] { return !StoreSubscriptionOrder({PodcastSubscription{}}); }},
        {"ResetSubscriptionOrder", [] { return !ResetSubscriptionOrder(); }},
        {"AddScheduledEvent", [] { return AddScheduledEvent(ScheduledEvent{}) == -1; }},
        {"UpdateScheduledEvent", [] { return !UpdateScheduledEvent(ScheduledEvent{}); }},
        {"DeleteScheduledEvent", [] { return !DeleteScheduledEvent(1); }},
        {"SetEventEnabled", [] { return !SetEventEnabled(1, false); }},
        {"SetEventLastRun", [] { return !SetEventLastRun(1, 5); }},
        {"SetEventTime", [] { return !SetEventTime(1, 5); }},
        {"ListScheduledEvents", [] { return ListScheduledEvents().empty(); }},
        {"ListDueEvents", [] { return ListDueEvents().empty(); }},
        {"AddSong/ListSongs",
         [] {
             // The title must not be kept anywhere, so the list stays empty.
             AddSong("title");
             return ListSongs().empty();
         }},
        {"ClearSongs",
         [] {
             // ClearSongs has no result; the check only requires that it returns without crashing.
             ClearSongs();
             return true;
         }},
    };
    return checks;
}

void ExpectEveryOperationFailsGracefully() {
    // Precondition of every caller: the checks are meaningful only while no database is open.
    EXPECT_FALSE(IsDatabaseOpen());
    for (const FailureCheck& check : FailureChecks())
        EXPECT_TRUE(check.fails_gracefully()) << check.operation;
}

TEST_F(DatabaseTest, WithoutAnOpenDatabaseEveryOperationFailsGracefully) {
    ExpectEveryOperationFailsGracefully();
}

// One way of making a path that cannot be opened as a database; what names the case in test
// output.
struct UnusableFile {
    // Used both as the printed value and as the test name, so it must be a unique identifier.
    const char* what;
    // Receives the test's temporary folder and returns the path to open, creating whatever lies
    // there.
    std::function<fs::path(const fs::path& folder)> make;
};

// Found by gtest for printing parameters, so failures show the case name instead of raw bytes.
void PrintTo(const UnusableFile& file, std::ostream* out) {
    *out << file.what;
}

// Combines the fixture's fresh folder and clock with one UnusableFile parameter per instance.
class UnusableFileTest : public DatabaseTest, public ::testing::WithParamInterface<UnusableFile> {};

TEST_P(UnusableFileTest, IsNotOpenedAndLeftAsItWas) {
    const fs::path path = GetParam().make(folder.path());
    const bool existed = fs::exists(path);
    // Only a regular file has bytes to compare; a directory or a missing path gets an empty
    // snapshot.
    const std::string before = fs::is_regular_file(path) ? ReadFile(path) : std::string();

    EXPECT_FALSE(OpenDatabase(path));
    ExpectEveryOperationFailsGracefully();

    // A failed open must neither create a missing path nor remove an existing one.
    EXPECT_EQ(fs::exists(path), existed);
    if (fs::is_regular_file(path)) {
        EXPECT_EQ(ReadFile(path), before) << "not a byte changed";
    }
    // SQLite keeps WAL, shared-memory and rollback journal files beside the database under these
    // suffixes; none may appear after a failed open.
    EXPECT_FALSE(fs::exists(path.string() + "-wal"));
    EXPECT_FALSE(fs::exists(path.string() + "-shm"));
    EXPECT_FALSE(fs::exists(path.string() + "-journal"));

    // A later open of a good file still works.
    ASSERT_TRUE(OpenDatabase(folder / "good.db"));
    // IDs start at 1, so any value of 1 or more means a row was really inserted.
    EXPECT_GE(AddFavorite("Radio", "http://r"), 1);
}

// Readable text followed by generated bytes, so the file is neither empty nor a database and is
// identical on every run.
std::string GarbageBytes() {
    std::string bytes = "This is not a database; it's a text file 'x'); DROP TABLE bookmarks;\n";
    // Appends 8192 bytes computed from the index alone, giving a fixed content with no randomness.
    for (int i = 0; i < 8192; ++i) bytes.push_back(static_cast<char>((i * 37 + 11) & 0xff));
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnusableFileTest,
    ::testing::Values(
        UnusableFile{"Garbage",
                     [](const fs::path& folder) {
                         lumen::testing::WriteFile(folder / "Lumenplayer.db", GarbageBytes());
                         return folder / "Lumenplayer.db";
                     }},
        UnusableFile{"TruncatedDatabaseHeader",
                     [](const fs::path& folder) {
                         // The length argument keeps the embedded '\0'; built from the literal
                         // alone, the string would stop at that byte.
                         std::string bytes("SQLite format 3\0", 16);
                         bytes += std::string(84, '\xff');  // a header no SQLite accepts
                         // The 16 plus 84 bytes fill SQLite's 100-byte header, and the garbage
                         // after it pads the file past one page.
                         bytes += GarbageBytes();
                         lumen::testing::WriteFile(folder / "Lumenplayer.db", bytes);
                         return folder / "Lumenplayer.db";
                     }},
        UnusableFile{"MissingFolder",
                     [](const fs::path& folder) { return folder / "missing" / "Lumenplayer.db"; }},
        UnusableFile{"Directory",
                     [](const fs::path& folder) {
                         // A directory sits where the database file should be.
                         fs::create_directories(folder / "Lumenplayer.db");
                         return folder / "Lumenplayer.db";
                     }}),
    [](const ::testing::TestParamInfo<UnusableFile>& info) { return info.param.what; });

TEST_F(DatabaseTest, ClosingAndReopeningKeepsEveryTable) {
    Open();
    SaveFilePosition("/long.mp3", 600.25);
    // ASSERT here stops the test when a row is missing, because the checks after the reopen would
    // only repeat that failure.
    ASSERT_GE(AddBookmark("/long.mp3", 42.0), 1);
    ASSERT_GE(AddFavorite("Station", "http://s"), 1);
    ASSERT_GE(AddSubscription("Show", "https://f", "https://i"), 1);
    ScheduledEvent event;
    event.name = "Wake";
    event.source_path = "/alarm.mp3";
    // Uses the fixture clock, so the event lies 60 s in its future.
    event.scheduled_time = now + 60;
    ASSERT_GE(AddScheduledEvent(event), 1);
    AddSong("Artist - Title");

    CloseDatabase();
    // Once closed, every operation must give its "no database" answer again.
    ExpectEveryOperationFailsGracefully();
    CloseDatabase();  // closing twice is harmless

    Open();
    // Every table written before the close must come back intact from the same file.
    EXPECT_DOUBLE_EQ(GetFilePosition("/long.mp3"), 600.25);
    EXPECT_EQ(ListBookmarks().size(), 1u);
    EXPECT_EQ(ListFavorites().size(), 1u);
    EXPECT_EQ(ListSubscriptions().size(), 1u);
    EXPECT_EQ(ListScheduledEvents().size(), 1u);
    ASSERT_EQ(ListSongs().size(), 1u);
    EXPECT_EQ(ListSongs()[0].title, "Artist - Title");
}

TEST_F(DatabaseTest, TheClockStampsRowsAndResetRestoresTheSystemTime) {
    Open();
    ASSERT_GE(AddBookmark("/a.mp3", 1.0), 1);
    // The row is stamped through the clock installed in SetUp, so created equals the fixture's
    // fixed now.
    EXPECT_EQ(ListBookmarks()[0].created, now);
    // Closes the database and drops the test clock.
    ResetDatabaseState();
    EXPECT_FALSE(IsDatabaseOpen());
    // After the reset the time must be past this bound and differ from the fixed now, showing the
    // system clock is back in use.
    EXPECT_GT(DatabaseNow(), 1'600'000'000);
    EXPECT_NE(DatabaseNow(), now);
}

}  // namespace
}  // namespace lumen::store::testing
