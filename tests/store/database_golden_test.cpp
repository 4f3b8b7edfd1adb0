// The database made by a fixed series of operations is dumped (the schema as SQLite keeps it,
// the journal mode and every row of every table) and compared with dumps kept under
// tests/fixtures/database, so a change of the schema or of what an operation stores cannot go
// unnoticed. Run with LUMEN_UPDATE_FIXTURES=1 to rewrite the dumps after an intended change.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/database.h"
#include "store/database_test_util.h"

namespace lumen::store::testing {
namespace {
namespace fs = std::filesystem;
using lumen::testing::ReadFile;
using lumen::testing::WriteFile;

// Dumps are read from and written to the database subfolder of LUMEN_FIXTURE_DIR.
const fs::path kFixtures = fs::path(LUMEN_FIXTURE_DIR) / "database";

bool UpdatingFixtures() {
    const char* update = std::getenv("LUMEN_UPDATE_FIXTURES");
    // Only the first character is tested: "1" or "yes" enables updating, while an empty value or
    // "0" (or "01") does not.
    return update != nullptr && *update != '\0' && *update != '0';
}

// One value as an unambiguous literal: integers and reals exactly, text quoted with control
// characters escaped, blobs in hexadecimal.
std::string Literal(sqlite3_stmt* statement, int column) {
    // 64 bytes hold any %lld value (at most 20 characters) and any %.17g value.
    char buffer[64];
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            std::snprintf(buffer, sizeof buffer, "%lld",
                          static_cast<long long>(sqlite3_column_int64(statement, column)));
            return buffer;
        case SQLITE_FLOAT:
            // 17 significant digits round-trip every double, so 1.0 / 3.0 prints as
            // 0.33333333333333331 and a change in the last bit shows in the dump.
            std::snprintf(buffer, sizeof buffer, "%.17g", sqlite3_column_double(statement, column));
            return buffer;
        case SQLITE_TEXT: {
            const auto* text =
                reinterpret_cast<const unsigned char*>(sqlite3_column_text(statement, column));
            const int size = sqlite3_column_bytes(statement, column);
            std::string out = "'";
            for (int i = 0; i < size; ++i) {
                const unsigned char c = text[i];
                // A quote is doubled as in SQL, so it's becomes 'it''s'. Control bytes and the
                // backslash become \xNN (a newline becomes \x0A, a backslash \x5C), which keeps
                // every value on one line and lets "\x" appear only as an escape.
                if (c == '\'') {
                    out += "''";
                } else if (c < 0x20 || c == 0x7F || c == '\\') {
                    std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
                    out += buffer;
                } else {
                    // Bytes from 0x80 upward are copied unchanged, so UTF-8 text appears as it is.
                    out += static_cast<char>(c);
                }
            }
            return out + "'";
        }
        case SQLITE_BLOB: {
            const auto* bytes =
                static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
            std::string out = "X'";
            for (int i = 0; i < sqlite3_column_bytes(statement, column); ++i) {
                std::snprintf(buffer, sizeof buffer, "%02X", bytes[i]);
                out += buffer;
            }
            return out + "'";
        }
        default:
            // Reached for SQLITE_NULL.
            return "NULL";
    }
}

// Every row of a query, one line each, columns separated by " | ".
void DumpQuery(sqlite3* db, const std::string& sql, std::string& out) {
    sqlite3_stmt* statement = nullptr;
    // A failed prepare is recorded as a test failure and leaves this section empty; the other
    // sections are still dumped and compared.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
        return;
    }
    // Stops at the first result that is not a row, whether SQLITE_DONE or an error, without
    // reporting it.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            if (i > 0) out += " | ";
            out += Literal(statement, i);
        }
        out += "\n";
    }
    sqlite3_finalize(statement);
}

std::string Dump(const fs::path& file) {
    sqlite3* db = nullptr;
    // The file is opened read-only so the dump cannot change it; SQLite may return a handle even
    // when opening fails, so it is closed here.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << file << ": " << sqlite3_errmsg(db);
        sqlite3_close(db);
        return {};
    }
    std::string out = "-- schema\n";
    // Ordering by type and name keeps the dump independent of the order in which SQLite stored the
    // entries.
    DumpQuery(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name;", out);
    out += "-- settings\n";
    DumpQuery(db, "SELECT 'journal_mode', journal_mode FROM pragma_journal_mode;", out);
    DumpQuery(db, "SELECT 'user_version', user_version FROM pragma_user_version;", out);
    // The names are collected and the statement finalised before any table is dumped, since
    // DumpQuery prepares statements of its own on the same connection.
    std::vector<std::string> tables;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;", -1,
                       &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    for (const std::string& table : tables) {
        out += "-- " + table + "\n";
        // ORDER BY rowid makes the row order deterministic, and the table name is double-quoted as
        // an identifier.
        DumpQuery(db, "SELECT * FROM \"" + table + "\" ORDER BY rowid;", out);
    }
    sqlite3_close(db);
    return out;
}

// Every operation that writes, including replacements, deletions, refused duplicates, orders
// set by hand and reset, the song history's limit, and text that must stay data.
void WriteEveryTable(std::int64_t& now) {
    // The store's timestamps follow the fixture's now, so each now += step gives the rows that
    // follow a distinct time in the dump.
    SaveFilePosition("/books/Long.mp3", 601.75);
    SaveFilePosition("/books/Other.m4b", 3725.125);
    now += 60;
    // Replaces the first position with a value that needs all 17 digits.
    SaveFilePosition("/books/Long.mp3", 1.0 / 3.0);

    const int bookmark = AddBookmark("/books/Chapter 3.mp3", 754.9);
    now += 10;
    AddBookmark("http://host/stream?a='1'", 3725.0);
    AddBookmark("C:\\Audio\\talk.mp3", 59.9);
    // Deletes the id just above the first bookmark's.
    DeleteBookmark(bookmark + 1);

    const int zeta = AddFavorite("zeta FM", "http://z.example/stream");
    const int alpha = AddFavorite("Alpha; DROP TABLE radio_favorites;--", "http://a.example");
    const int middle = AddFavorite("Mid\nline", "http://m.example");
    UpdateFavorite(zeta, "Zeta FM", "https://z.example/stream");
    std::vector<RadioFavorite> favorites = ListFavorites();
    std::reverse(favorites.begin(), favorites.end());
    // Storing the reversed list numbers the favorites by hand; the one added next is expected to
    // go last, and the deletion after it leaves a gap in the numbers.
    StoreFavoriteOrder(favorites);
    now += 5;
    AddFavorite("Added after ordering", "http://late.example");
    DeleteFavorite(middle);
    (void)alpha;

    const int show =
        AddSubscription("Show", "https://feed.example/rss", "https://img.example/a.png");
    // Returns -1 and adds no row, because the feed URL is already subscribed.
    AddSubscription("Show again", "https://feed.example/rss", "");  // refused: same feed
    const int other = AddSubscription("Other \"quoted\"", "https://other.example/feed", "");
    now += 100;
    MarkSubscriptionUpdated(show);
    StoreSubscriptionOrder(ListSubscriptions());
    // Stores a hand order and then resets it, so the dump shows the subscriptions back at order 0.
    ResetSubscriptionOrder();
    (void)other;

    ScheduledEvent news;
    news.name = "Morning news";
    news.action = 1;
    news.source_type = 1;
    news.source_path = "http://radio.example/news";
    news.radio_station_id = zeta;
    news.scheduled_time = now + 3600;
    news.repeat_type = 3;
    news.duration = 30;
    news.stop_action = 2;
    const int news_id = AddScheduledEvent(news);
    ScheduledEvent once;
    once.name = "Once";
    once.source_path = "/music/a.flac";
    once.scheduled_time = now + 60;
    once.enabled = false;
    const int once_id = AddScheduledEvent(once);
    news.id = news_id;
    news.name = "Morning news (edited)";
    news.repeat_type = 5;
    UpdateScheduledEvent(news);
    SetEventLastRun(news_id, now + 3601);
    SetEventTime(news_id, now + 90000);
    SetEventEnabled(once_id, true);
    ScheduledEvent gone;
    gone.name = "Gone";
    gone.source_path = "/x.mp3";
    // Adds an event and deletes it at once, so it must leave no row behind.
    DeleteScheduledEvent(AddScheduledEvent(gone));

    // Titles 0, 50 and 100 are added twice in a row and stored once each; the limit keeps only the
    // newest hundred, and the trailing empty title is expected to be skipped.
    for (int i = 0; i < 103; ++i) {
        ++now;
        AddSong("Song " + std::to_string(i));
        if (i % 50 == 0) AddSong("Song " + std::to_string(i));  // the same title twice: once
    }
    AddSong("");
}

class DatabaseGoldenTest : public DatabaseTest {
protected:
    void ExpectMatchesFixture(const std::string& name) {
        // Closes the store's own connection before Dump opens the file read-only with a separate
        // connection.
        CloseDatabase();
        const std::string dump = Dump(file);
        if (UpdatingFixtures()) {
            // In update mode the dump is written and nothing is compared, so the test passes.
            WriteFile(kFixtures / name, dump);
            return;
        }
        // A missing fixture fails here instead of being compared with whatever ReadFile returns.
        ASSERT_TRUE(fs::exists(kFixtures / name)) << name;
        EXPECT_EQ(dump, ReadFile(kFixtures / name)) << name;
    }
};

TEST_F(DatabaseGoldenTest, NewFileAfterEveryOperationIsTheFixture) {
    Open();
    WriteEveryTable(now);
    ExpectMatchesFixture("every_operation.txt");
}

TEST_F(DatabaseGoldenTest, UpgradedOlderFileIsTheFixture) {
    // Open is expected to upgrade this older-format file before the two writes.
    WriteOlderFile(file);
    Open();
    AddFavorite("Added after the upgrade", "http://new");
    AddSong("First song");
    ExpectMatchesFixture("upgraded.txt");
}

}  // namespace
}  // namespace lumen::store::testing
