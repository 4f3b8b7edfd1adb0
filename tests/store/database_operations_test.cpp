// Every operation round-trips, grouped per table; ordering rules; hostile text stays data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "store/database.h"
#include "store/database_test_util.h"

namespace lumen::store::testing {
namespace {

// ---- file_positions -----------------------------------------------------------------------

TEST_F(DatabaseTest, FilePositionsAreReplacedAndMatchedExactly) {
    Open();
    EXPECT_EQ(GetFilePosition("/never/seen.mp3"), 0.0);
    SaveFilePosition("/books/Long.mp3", 601.75);
    EXPECT_DOUBLE_EQ(GetFilePosition("/books/Long.mp3"), 601.75);
    SaveFilePosition("/books/Long.mp3", 12.5);
    EXPECT_DOUBLE_EQ(GetFilePosition("/books/Long.mp3"), 12.5);
    // An unknown path reads as 0.0, and paths are matched byte for byte, letter case included.
    EXPECT_EQ(GetFilePosition("/books/long.mp3"), 0.0) << "another letter case is another file";

    // RawDatabase reads the file directly, to check a column that no accessor returns.
    RawDatabase raw(file);
    EXPECT_EQ(raw.Column("SELECT last_updated FROM file_positions;"),
              std::vector<std::string>{std::to_string(now)});
}

// ---- bookmarks ----------------------------------------------------------------------------

TEST_F(DatabaseTest, BookmarksListNewestFirstAndDelete) {
    Open();
    const int first = AddBookmark("/books/Chapter 3.mp3", 754.9);
    now += 10;
    const int second = AddBookmark("http://host/stream", 3725.0);
    now += 10;
    // The now += 10 steps give each bookmark a distinct creation time, which the newest-first
    // listing depends on.
    const int third = AddBookmark("C:\\Audio\\talk.mp3", 59.9);
    ASSERT_GE(first, 1);
    EXPECT_GT(second, first);
    EXPECT_GT(third, second);

    std::vector<Bookmark> list = ListBookmarks();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].id, third);
    EXPECT_EQ(list[0].display_text, "talk.mp3 @ 0:59");
    EXPECT_EQ(list[1].id, second);
    EXPECT_EQ(list[1].display_text, "stream @ 1:02:05");
    EXPECT_EQ(list[2].id, first);
    EXPECT_EQ(list[2].path, "/books/Chapter 3.mp3");
    EXPECT_DOUBLE_EQ(list[2].position, 754.9);
    // The first bookmark was created two 10-second steps ago.
    EXPECT_EQ(list[2].created, now - 20);
    EXPECT_EQ(list[2].display_text, "Chapter 3.mp3 @ 12:34");

    EXPECT_TRUE(DeleteBookmark(second));
    // The result reports whether the statement ran, not whether a row was removed.
    EXPECT_TRUE(DeleteBookmark(second)) << "no matching row still completes";
    list = ListBookmarks();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, third);
    EXPECT_EQ(list[1].id, first);
}

TEST(BookmarkDisplayTextTest, FileNameAndTime) {
    struct Case {
        const char* path;
        double position;
        const char* text;
    };
    for (const Case& c : {
             Case{"/books/Chapter 3.mp3", 754.9, "Chapter 3.mp3 @ 12:34"},
             Case{"D:\\Music\\song.flac", 3725.0, "song.flac @ 1:02:05"},
             Case{"no separator.ogg", 59.9, "no separator.ogg @ 0:59"},
             Case{"/folder/", 0.0, " @ 0:00"},
         })
        EXPECT_EQ(BookmarkDisplayText(c.path, c.position), c.text) << c.path;
}

// ---- radio_favorites and podcast_subscriptions: the shared ordering rules -----------------

struct OrderedTable {
    const char* table;
    std::function<int(const std::string& name)> add;
    std::function<std::vector<std::pair<std::string, int>>()> list;  // name, sort_order
    std::function<bool()> reverse_order;  // stores the listed order reversed
    std::function<bool()> reset;
};

template <class Record>
std::vector<std::pair<std::string, int>> NamesAndOrders(const std::vector<Record>& records) {
    std::vector<std::pair<std::string, int>> result;
    for (const Record& r : records) result.emplace_back(r.name, r.sort_order);
    return result;
}

const OrderedTable kFavorites{
    "radio_favorites",
    [](const std::string& name) { return AddFavorite(name, "http://" + name); },
    [] { return NamesAndOrders(ListFavorites()); },
    [] {
        std::vector<RadioFavorite> list = ListFavorites();
        // The reversed copy is built from reverse iterators; storing it numbers the rows in that
        // reversed order.
        return StoreFavoriteOrder({list.rbegin(), list.rend()});
    },
    [] { return ResetFavoriteOrder(); },
};

const OrderedTable kSubscriptions{
    "podcast_subscriptions",
    [](const std::string& name) { return AddSubscription(name, "https://feed/" + name, ""); },
    [] { return NamesAndOrders(ListSubscriptions()); },
    [] {
        std::vector<PodcastSubscription> list = ListSubscriptions();
        return StoreSubscriptionOrder({list.rbegin(), list.rend()});
    },
    [] { return ResetSubscriptionOrder(); },
};

// Lets gtest print a parameter as its table name instead of raw bytes.
void PrintTo(const OrderedTable& table, std::ostream* out) {
    *out << table.table;
}

class OrderTest : public DatabaseTest, public ::testing::WithParamInterface<OrderedTable> {};

TEST_P(OrderTest, AlphabeticalUntilOrderedByHandThenNewRowsGoLast) {
    using Rows = std::vector<std::pair<std::string, int>>;
    const OrderedTable& t = GetParam();
    Open();
    for (const char* name : {"cherry", "Banana", "apple"}) EXPECT_GE(t.add(name), 1) << name;
    // Order 0 everywhere: by name, ASCII letter case ignored.
    EXPECT_EQ(t.list(), (Rows{{"apple", 0}, {"Banana", 0}, {"cherry", 0}}));
    EXPECT_GE(t.add("Apricot"), 1);
    EXPECT_EQ(t.list(), (Rows{{"apple", 0}, {"Apricot", 0}, {"Banana", 0}, {"cherry", 0}}));

    // The user moves something: the whole list is numbered 1..n in the shown order.
    EXPECT_TRUE(t.reverse_order());
    EXPECT_EQ(t.list(), (Rows{{"cherry", 1}, {"Banana", 2}, {"Apricot", 3}, {"apple", 4}}));
    // A row added after numbering gets the next number, 5, and goes last even though "aardvark"
    // sorts first.
    EXPECT_GE(t.add("aardvark"), 1);
    EXPECT_EQ(t.list(),
              (Rows{{"cherry", 1}, {"Banana", 2}, {"Apricot", 3}, {"apple", 4}, {"aardvark", 5}}));

    // Reset: alphabetical again, and new rows take their alphabetical place.
    EXPECT_TRUE(t.reset());
    EXPECT_GE(t.add("blueberry"), 1);
    EXPECT_EQ(t.list(), (Rows{{"aardvark", 0},
                              {"apple", 0},
                              {"Apricot", 0},
                              {"Banana", 0},
                              {"blueberry", 0},
                              {"cherry", 0}}));
}

INSTANTIATE_TEST_SUITE_P(Tables, OrderTest, ::testing::Values(kFavorites, kSubscriptions),
                         [](const ::testing::TestParamInfo<OrderedTable>& info) {
                             return std::string(info.param.table);
                         });

TEST_F(DatabaseTest, FavoritesRoundTrip) {
    Open();
    const int id = AddFavorite("Jazz FM", "http://jazz.example/stream");
    ASSERT_GE(id, 1);
    std::vector<RadioFavorite> list = ListFavorites();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, id);
    EXPECT_EQ(list[0].name, "Jazz FM");
    EXPECT_EQ(list[0].url, "http://jazz.example/stream");
    EXPECT_EQ(list[0].created, now);
    EXPECT_EQ(list[0].sort_order, 0);

    EXPECT_TRUE(UpdateFavorite(id, "Jazz", "https://jazz.example/hq"));
    list = ListFavorites();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Jazz");
    EXPECT_EQ(list[0].url, "https://jazz.example/hq");
    // Updating keeps the original creation time.
    EXPECT_EQ(list[0].created, now);

    // The same URL twice is allowed (imports add again).
    EXPECT_GE(AddFavorite("Jazz again", "https://jazz.example/hq"), 1);
    EXPECT_TRUE(DeleteFavorite(id));
    list = ListFavorites();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Jazz again");
    // The result reports whether the statement ran, not whether an id matched.
    EXPECT_TRUE(UpdateFavorite(9999, "x", "y")) << "no matching row still completes";
    EXPECT_TRUE(StoreFavoriteOrder({})) << "an empty list is fine";
}

TEST_F(DatabaseTest, SubscriptionsRoundTripAndFeedUrlIsUnique) {
    Open();
    const int id = AddSubscription("Science Hour", "https://pod.example/feed.xml",
                                   "https://pod.example/cover.jpg");
    ASSERT_GE(id, 1);
    // A duplicate feed URL returns -1 and adds no row.
    EXPECT_EQ(AddSubscription("Again", "https://pod.example/feed.xml", ""), -1);
    const int other = AddSubscription("Other", "https://pod.example/other.xml", "");
    ASSERT_GE(other, 1);

    now += 3600;
    EXPECT_TRUE(MarkSubscriptionUpdated(id));
    std::vector<PodcastSubscription> list = ListSubscriptions();
    ASSERT_EQ(list.size(), 2u);
    // With both orders at 0, "Other" sorts before "Science Hour"; its last_updated is still its
    // creation time, while MarkSubscriptionUpdated moved the other one to the new now.
    EXPECT_EQ(list[0].id, other);
    EXPECT_EQ(list[0].image_url, "");
    EXPECT_EQ(list[0].last_updated, now - 3600);
    EXPECT_EQ(list[1].id, id);
    EXPECT_EQ(list[1].name, "Science Hour");
    EXPECT_EQ(list[1].feed_url, "https://pod.example/feed.xml");
    EXPECT_EQ(list[1].image_url, "https://pod.example/cover.jpg");
    EXPECT_EQ(list[1].last_updated, now);

    EXPECT_TRUE(DeleteSubscription(id));
    // Deleting the subscription frees its feed URL for a new one.
    EXPECT_GE(AddSubscription("Back", "https://pod.example/feed.xml", ""), 1)
        << "an unsubscribed feed can be subscribed again";
    EXPECT_EQ(ListSubscriptions().size(), 2u);
}

// ---- scheduled_events ---------------------------------------------------------------------

ScheduledEvent MakeEvent(const std::string& name, std::int64_t time) {
    // Every field gets a value, so a round trip checks each column; the test's "early" event then
    // overrides most of them.
    ScheduledEvent event;
    event.name = name;
    event.action = 2;
    event.source_type = 1;
    event.source_path = "http://radio.example/" + name;
    event.radio_station_id = 7;
    event.scheduled_time = time;
    event.repeat_type = 5;
    event.enabled = true;
    event.duration = 90;
    event.stop_action = 2;
    return event;
}

void ExpectSameFields(const ScheduledEvent& a, const ScheduledEvent& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.action, b.action);
    EXPECT_EQ(a.source_type, b.source_type);
    EXPECT_EQ(a.source_path, b.source_path);
    EXPECT_EQ(a.radio_station_id, b.radio_station_id);
    EXPECT_EQ(a.scheduled_time, b.scheduled_time);
    EXPECT_EQ(a.repeat_type, b.repeat_type);
    EXPECT_EQ(a.enabled, b.enabled);
    EXPECT_EQ(a.duration, b.duration);
    EXPECT_EQ(a.stop_action, b.stop_action);
}

TEST_F(DatabaseTest, ScheduledEventsRoundTripInTimeOrder) {
    Open();
    ScheduledEvent late = MakeEvent("Late", now + 7200);
    ScheduledEvent early = MakeEvent("Early", now + 60);
    early.action = 0;
    early.source_type = 0;
    early.source_path = "/music/wake up.mp3";
    early.radio_station_id = 0;
    early.repeat_type = 0;
    early.enabled = false;
    early.duration = 0;
    early.stop_action = 1;
    late.id = AddScheduledEvent(late);
    // "Late" is added first, so the listing cannot be getting its order from insertion order or
    // ids.
    early.id = AddScheduledEvent(early);
    ASSERT_GE(late.id, 1);
    ASSERT_GE(early.id, 1);

    std::vector<ScheduledEvent> list = ListScheduledEvents();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, early.id);
    ExpectSameFields(list[0], early);
    // An event that has never run reads 0.
    EXPECT_EQ(list[0].last_run, 0);
    EXPECT_EQ(list[1].id, late.id);
    ExpectSameFields(list[1], late);
    // ListScheduledEvents fills in display_text, while ListDueEvents is expected to leave it
    // empty.
    EXPECT_FALSE(list[1].display_text.empty());

    ScheduledEvent edited = MakeEvent("Edited", now + 30);
    edited.id = late.id;
    edited.enabled = false;
    EXPECT_TRUE(UpdateScheduledEvent(edited));
    EXPECT_TRUE(SetEventLastRun(late.id, now - 5));
    list = ListScheduledEvents();
    ASSERT_EQ(list.size(), 2u);
    // The edit moved it to now + 30, before the other event at now + 60.
    EXPECT_EQ(list[0].id, late.id) << "now the earlier one";
    ExpectSameFields(list[0], edited);
    EXPECT_EQ(list[0].last_run, now - 5) << "editing keeps the last run";

    EXPECT_TRUE(SetEventEnabled(late.id, true));
    EXPECT_TRUE(SetEventTime(late.id, now + 86400));
    list = ListScheduledEvents();
    // now + 86400 is after the other event's now + 60, so this one moves to the second place.
    EXPECT_EQ(list[1].id, late.id);
    EXPECT_TRUE(list[1].enabled);
    EXPECT_EQ(list[1].scheduled_time, now + 86400);

    EXPECT_TRUE(DeleteScheduledEvent(early.id));
    // Deleting the same id twice still reports true.
    EXPECT_TRUE(DeleteScheduledEvent(early.id));
    list = ListScheduledEvents();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, late.id);
}

TEST_F(DatabaseTest, DueEventsAreEnabledInTimeAndNotYetRun) {
    Open();
    struct Case {
        const char* name;
        std::int64_t time;  // relative to now
        bool enabled;
        // A value of 1 stores a last run exactly at the scheduled time, -1 stores one 600 seconds
        // before it, and 0 stores nothing.
        std::int64_t last_run;  // relative to the scheduled time; 0 stored as never
        bool due;
    };
    const Case cases[] = {
        {"exactly now", 0, true, 0, true},
        {"a day ago, never run", -86400, true, 0, true},
        {"a minute ago", -60, true, 0, true},
        {"in a minute", 60, true, 0, false},
        {"disabled", -60, false, 0, false},
        {"already run at its time", -120, true, 1, false},
        {"run before its time", -30, true, -1, true},
    };
    for (const Case& c : cases) {
        ScheduledEvent event = MakeEvent(c.name, now + c.time);
        event.enabled = c.enabled;
        const int id = AddScheduledEvent(event);
        ASSERT_GE(id, 1);
        if (c.last_run != 0) {
            // "run before its time" is scheduled at now - 30 and last ran at now - 630, before its
            // time, so it is due; "already run at its time" has last_run equal to its time, so it
            // is not.
            const std::int64_t last_run = c.last_run > 0 ? now + c.time : now + c.time - 600;
            ASSERT_TRUE(SetEventLastRun(id, last_run));
        }
    }
    std::vector<std::string> due;
    for (const ScheduledEvent& event : ListDueEvents()) {
        due.push_back(event.name);
        EXPECT_TRUE(event.display_text.empty());
    }
    // Due events come ordered by scheduled time: -86400, -60, -30, then 0.
    EXPECT_EQ(due, (std::vector<std::string>{"a day ago, never run", "a minute ago",
                                             "run before its time", "exactly now"}));
}

class LocalTimeZone {
public:
    // tzset makes the C library re-read TZ, so local-time conversions use the new zone.
    explicit LocalTimeZone(const char* zone) : env_("TZ", zone) { tzset(); }
    ~LocalTimeZone() { tzset(); }

private:
    lumen::testing::ScopedEnv env_;
};

TEST(ScheduledEventDisplayTextTest, WordsAndLocalTime) {
    LocalTimeZone utc("UTC");
    const std::int64_t monday_7am = 1772434800;  // 2026-03-02 07:00 UTC
    struct Case {
        bool enabled;
        int action;
        int repeat_type;
        const char* text;
    };
    for (const Case& c : {
             // The format is [On] or [Off], the name, an action word (0 Play, 1 Record, 2
             // Play+Record, any other value Unknown), the local time, and a repeat word (0 Once, 1
             // Daily, 3 Weekdays, 4 Weekends, 5 Monthly, 6 Unknown).
             Case{true, 1, 3, "[On] Morning news - Record @ 2026-03-02 07:00 (Weekdays)"},
             Case{false, 0, 0, "[Off] Morning news - Play @ 2026-03-02 07:00 (Once)"},
             Case{true, 2, 5, "[On] Morning news - Play+Record @ 2026-03-02 07:00 (Monthly)"},
             Case{true, 3, 6, "[On] Morning news - Unknown @ 2026-03-02 07:00 (Unknown)"},
             Case{true, -1, 4, "[On] Morning news - Unknown @ 2026-03-02 07:00 (Weekends)"},
         }) {
        ScheduledEvent event;
        event.name = "Morning news";
        event.enabled = c.enabled;
        event.action = c.action;
        event.repeat_type = c.repeat_type;
        event.scheduled_time = monday_7am;
        EXPECT_EQ(ScheduledEventDisplayText(event), c.text);
    }
    // Europe/Paris is one hour ahead of UTC at this instant, so the same moment shows as 08:00.
    LocalTimeZone paris("Europe/Paris");
    ScheduledEvent event;
    event.name = "x";
    event.scheduled_time = monday_7am;
    event.repeat_type = 1;
    // Only name, time and repeat_type are set, so "[On]" and "Play" come from the ScheduledEvent
    // defaults.
    EXPECT_EQ(ScheduledEventDisplayText(event), "[On] x - Play @ 2026-03-02 08:00 (Daily)");
}

// ---- song_history -------------------------------------------------------------------------

std::vector<std::string> SongTitles() {
    std::vector<std::string> titles;
    for (const SongHistoryEntry& song : ListSongs()) titles.push_back(song.title);
    return titles;
}

TEST_F(DatabaseTest, SongHistorySkipsRepeatsInARow) {
    using Titles = std::vector<std::string>;
    struct Case {
        Titles reported;
        Titles stored;  // newest first
    };
    // Only a repeat of the title just before is skipped; empty titles are never stored; the
    // comparison is exact, so letter case and accents make titles different.
    const Case cases[] = {
        {{"A", "A"}, {"A"}},
        {{"A", "B", "A"}, {"A", "B", "A"}},
        {{"", "A", ""}, {"A"}},
        {{"Song", "song", "SONG"}, {"SONG", "song", "Song"}},
        {{"Café", "Café", "Cafe"}, {"Cafe", "Café"}},
    };
    Open();
    for (const Case& c : cases) {
        ClearSongs();
        for (const std::string& title : c.reported) AddSong(title);
        EXPECT_EQ(SongTitles(), c.stored) << c.reported.size() << " titles from " << c.reported[0];
    }
}

TEST_F(DatabaseTest, SongHistoryKeepsTheNewestHundred) {
    Open();
    for (int i = 0; i < 150; ++i) {
        // Every song gets a distinct timestamp.
        now = 1'700'000'000 + i;
        AddSong("Song " + std::to_string(i));
    }
    const std::vector<SongHistoryEntry> songs = ListSongs();
    // Of the 150 titles added, only the newest 100 remain: Song 50 through Song 149.
    ASSERT_EQ(songs.size(), 100u);
    EXPECT_EQ(songs.front().title, "Song 149");
    EXPECT_EQ(songs.front().timestamp, 1'700'000'149);
    EXPECT_EQ(songs.back().title, "Song 50");
    EXPECT_GT(songs.front().id, songs.back().id);
    RawDatabase raw(file);
    // The count is taken in the file itself, so the older rows are deleted and not merely hidden
    // by the listing.
    EXPECT_EQ(raw.Column("SELECT COUNT(*) FROM song_history;"), std::vector<std::string>{"100"});

    ClearSongs();
    EXPECT_TRUE(ListSongs().empty());
    AddSong("Song 149");
    // After clearing there is no previous title, so the same title is stored again.
    EXPECT_EQ(SongTitles(), std::vector<std::string>{"Song 149"}) << "nothing left to repeat";
}

// ---- hostile text -------------------------------------------------------------------------

TEST_F(DatabaseTest, QuotesSemicolonsAndSqlStayData) {
    // Each text holds quotes, separators, SQL fragments, placeholders, format or escape sequences,
    // non-ASCII characters or control characters, and each must come back unchanged from every
    // table.
    const std::vector<std::string> texts = {
        "It's \"quoted\"",
        "a; b; c;",
        "x'); DROP TABLE radio_favorites; --",
        "\"); DELETE FROM bookmarks; --",
        "?, ?, ?",
        "%s %d \\ \\0 /* */",
        "Ünïcødé ☕ 日本語",
        std::string("tab\tnew\nline"),
    };
    Open();
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Bookmarks list newest first, so the distinct time puts each new bookmark at index 0.
        ++now;  // bookmarks list by creation time
        SaveFilePosition(text, 33.5);
        EXPECT_DOUBLE_EQ(GetFilePosition(text), 33.5);

        // Clearing first means the history holds only this title.
        ClearSongs();
        AddSong(text);
        EXPECT_EQ(SongTitles(), std::vector<std::string>{text});

        const int bookmark = AddBookmark(text, 1.0);
        ASSERT_GE(bookmark, 1);
        EXPECT_EQ(ListBookmarks()[0].path, text);

        const int favorite = AddFavorite(text, text);
        ASSERT_GE(favorite, 1);
        ASSERT_TRUE(UpdateFavorite(favorite, text + "!", text + "?"));

        const int subscription = AddSubscription(text, text, text);
        ASSERT_GE(subscription, 1);

        ScheduledEvent event = MakeEvent(text, now);
        event.source_path = text;
        ASSERT_GE(AddScheduledEvent(event), 1);
    }

    const std::vector<RadioFavorite> favorites = ListFavorites();
    ASSERT_EQ(favorites.size(), texts.size());
    const std::vector<PodcastSubscription> subscriptions = ListSubscriptions();
    ASSERT_EQ(subscriptions.size(), texts.size());
    const std::vector<ScheduledEvent> events = ListScheduledEvents();
    ASSERT_EQ(events.size(), texts.size());
    EXPECT_EQ(ListBookmarks().size(), texts.size());
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        int found = 0;
        for (const RadioFavorite& f : favorites)
            found += f.name == text + "!" && f.url == text + "?";
        for (const PodcastSubscription& s : subscriptions)
            found += s.name == text && s.feed_url == text && s.image_url == text;
        for (const ScheduledEvent& e : events) found += e.name == text && e.source_path == text;
        EXPECT_EQ(found, 3);
    }

    RawDatabase raw(file);
    // The table list is unchanged, so none of the SQL fragments above ran as SQL.
    EXPECT_EQ(raw.Column("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                         "'sqlite_%' ORDER BY name;"),
              (std::vector<std::string>{"bookmarks", "file_positions", "podcast_subscriptions",
                                        "radio_favorites", "scheduled_events", "song_history"}));
}

}  // namespace
}  // namespace lumen::store::testing
