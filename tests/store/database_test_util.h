// Shared by the database tests: a fixture with a fresh file and a settable clock, and a
// second, raw connection for building old files and looking inside.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "store/database.h"
#include "support/temp_folder.h"

namespace lumen::store::testing {

// A second SQLite connection, separate from the module under test, used to build old files and to
// inspect what was actually written.
class RawDatabase {
public:
    explicit RawDatabase(const std::filesystem::path& file) {
        // On failure sqlite3_open still returns a handle whose message can be read; ADD_FAILURE
        // records the error without leaving the constructor early.
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
    }
    // sqlite3_close accepts a null handle as a no-op, so the destructor is harmless even if open
    // never set one.
    ~RawDatabase() { sqlite3_close(db_); }
    // Copies would close the same handle twice, so they are forbidden.
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    // Runs every statement in the text in turn, which lets WriteOlderFile pass a whole script in
    // one call.
    void Exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (error ? error : "");
        // The error text belongs to SQLite and must be freed with sqlite3_free, which also accepts
        // null.
        sqlite3_free(error);
    }

    // The first column of every row, as text.
    std::vector<std::string> Column(const std::string& sql) {
        // Stays empty when the statement fails to prepare, after the failure is recorded.
        std::vector<std::string> values;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return values;
        }
        // Stops at the first result that is not a row, so a step error simply ends the list early.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            // A NULL value becomes an empty string, so the vector keeps one entry per row.
            values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        sqlite3_finalize(statement);
        return values;
    }

    std::vector<std::string> ColumnsOf(const std::string& table) {
        return Column("SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid;");
    }

private:
    // Null until sqlite3_open sets it, and owned by this object until the destructor.
    sqlite3* db_ = nullptr;
};

// A file from before sort orders, event durations and the song history, with a row in every
// table.
inline void WriteOlderFile(const std::filesystem::path& file) {
    // The connection closes when this function returns, so the file is complete on disk before the
    // test opens it.
    RawDatabase old(file);
    // The layout lacks sort_order, duration, stop_action and song_history; 'zeta' goes in before
    // 'Alpha' so that ordering after the upgrade can be checked.
    old.Exec(R"sql(
        CREATE TABLE file_positions (path TEXT PRIMARY KEY, position REAL, last_updated INTEGER);
        CREATE TABLE bookmarks (id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL,
            position REAL NOT NULL, created INTEGER NOT NULL);
        CREATE TABLE radio_favorites (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
            url TEXT NOT NULL, created INTEGER NOT NULL);
        CREATE TABLE podcast_subscriptions (id INTEGER PRIMARY KEY AUTOINCREMENT,
            name TEXT NOT NULL, feed_url TEXT NOT NULL UNIQUE, image_url TEXT,
            last_updated INTEGER NOT NULL);
        CREATE TABLE scheduled_events (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
            action INTEGER NOT NULL, source_type INTEGER NOT NULL, source_path TEXT NOT NULL,
            radio_station_id INTEGER DEFAULT 0, scheduled_time INTEGER NOT NULL,
            repeat_type INTEGER DEFAULT 0, enabled INTEGER DEFAULT 1, last_run INTEGER DEFAULT 0);
        INSERT INTO file_positions VALUES ('/music/long.mp3', 1234.5, 100);
        INSERT INTO bookmarks (path, position, created) VALUES ('/books/a.mp3', 754.9, 200);
        INSERT INTO radio_favorites (name, url, created) VALUES ('zeta', 'http://z', 300);
        INSERT INTO radio_favorites (name, url, created) VALUES ('Alpha', 'http://a', 301);
        INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated)
            VALUES ('Show', 'https://feed', 'https://img', 400);
        INSERT INTO scheduled_events (name, action, source_type, source_path, scheduled_time,
            repeat_type, enabled, last_run) VALUES ('News', 1, 0, '/news.mp3', 500, 3, 1, 450);
    )sql");
}

// Each test gets a fresh temporary folder, a closed database and a clock frozen at now.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears any connection or clock left by an earlier test before anything else runs.
        ResetDatabaseState();
        // The lambda reads now on each call, so a test that changes now changes later time stamps;
        // it holds this, so TearDown must reset the clock before the fixture goes away.
        SetDatabaseClock([this] { return now; });
        // Only the path is set; the file is created by the first Open.
        file = folder / "Lumenplayer.db";
    }
    // Closes the database and restores the system clock, so the lambda never outlives the fixture.
    void TearDown() override { ResetDatabaseState(); }

    // A failed ASSERT in a helper returns only from the helper; the calling test still continues.
    void Open() { ASSERT_TRUE(OpenDatabase(file)); }

    lumen::testing::TempFolder folder;
    std::filesystem::path file;
    // Fixed clock value shared by SetUp's lambda and the tests' expectations.
    std::int64_t now = 1'700'000'000;
};

}  // namespace lumen::store::testing
