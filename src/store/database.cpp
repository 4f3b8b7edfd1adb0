// The connection, the schema with its upgrades, and the statement wrapper.
#include "store/database.h"

#include <climits>
#include <ctime>
#include <system_error>
#include <utility>

#include "store/database_statement.h"

namespace lumen::store {

namespace {

struct DatabaseState {
    sqlite3* connection = nullptr;
    std::function<std::int64_t()> clock;
    // A process that ends without CloseDatabase still checkpoints and closes the file.
    ~DatabaseState() { sqlite3_close_v2(connection); }
};

DatabaseState& State() {
    static DatabaseState state;
    return state;
}

// Statement 2 must work (it proves the file is a database we can write); later statements
// may fail without stopping the open.
constexpr const char* kJournalMode = "PRAGMA journal_mode=WAL;";
constexpr const char* kCreateFilePositions =
    "CREATE TABLE IF NOT EXISTS file_positions (  path TEXT PRIMARY KEY,  position REAL,  "
    "last_updated INTEGER);";
constexpr const char* kCreateTables[] = {
    "CREATE TABLE IF NOT EXISTS bookmarks (  id INTEGER PRIMARY KEY AUTOINCREMENT,  path TEXT "
    "NOT NULL,  position REAL NOT NULL,  created INTEGER NOT NULL);",
    "CREATE TABLE IF NOT EXISTS radio_favorites (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name "
    "TEXT NOT NULL,  url TEXT NOT NULL,  created INTEGER NOT NULL);",
    "CREATE TABLE IF NOT EXISTS podcast_subscriptions (  id INTEGER PRIMARY KEY AUTOINCREMENT,  "
    "name TEXT NOT NULL,  feed_url TEXT NOT NULL UNIQUE,  image_url TEXT,  last_updated INTEGER "
    "NOT NULL);",
    "CREATE TABLE IF NOT EXISTS scheduled_events (  id INTEGER PRIMARY KEY AUTOINCREMENT,  name "
    "TEXT NOT NULL,  action INTEGER NOT NULL,  source_type INTEGER NOT NULL,  source_path TEXT "
    "NOT NULL,  radio_station_id INTEGER DEFAULT 0,  scheduled_time INTEGER NOT NULL,  "
    "repeat_type INTEGER DEFAULT 0,  enabled INTEGER DEFAULT 1,  last_run INTEGER DEFAULT 0,  "
    "duration INTEGER DEFAULT 0,  stop_action INTEGER DEFAULT 0);",
};
// Upgrades of files made by earlier versions. They run at every open; on a file that already
// has the column they fail with a duplicate-column error and change nothing.
constexpr const char* kUpgrades[] = {
    "ALTER TABLE scheduled_events ADD COLUMN duration INTEGER DEFAULT 0;",
    "ALTER TABLE scheduled_events ADD COLUMN stop_action INTEGER DEFAULT 0;",
    "ALTER TABLE radio_favorites ADD COLUMN sort_order INTEGER DEFAULT 0;",
    "ALTER TABLE podcast_subscriptions ADD COLUMN sort_order INTEGER DEFAULT 0;",
    "CREATE TABLE IF NOT EXISTS song_history (id INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT "
    "NOT NULL, timestamp INTEGER NOT NULL);",
};

bool Exec(sqlite3* connection, const char* sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(connection, sql, nullptr, nullptr, &error);
    sqlite3_free(error);
    return rc == SQLITE_OK;
}

}  // namespace

bool OpenDatabase(const std::filesystem::path& file) {
    DatabaseState& state = State();
    if (state.connection != nullptr) return true;

    // SQLite here treats names starting with "file:" as URIs; an absolute path never does.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    if (ec || absolute.empty()) return false;

    sqlite3* connection = nullptr;
    const int rc = sqlite3_open_v2(absolute.c_str(), &connection,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(connection);  // a half-open handle is still a handle
        return false;
    }
    // A crafted file cannot use schema tricks against us.
    sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(connection, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(connection, 5000);  // a second instance may hold the file briefly

    // On a file that is not a database both of these fail before anything is written.
    Exec(connection, kJournalMode);
    if (!Exec(connection, kCreateFilePositions)) {
        sqlite3_close_v2(connection);
        return false;
    }
    for (const char* sql : kCreateTables) Exec(connection, sql);
    for (const char* sql : kUpgrades) Exec(connection, sql);
    state.connection = connection;
    return true;
}

void CloseDatabase() {
    DatabaseState& state = State();
    if (state.connection == nullptr) return;
    sqlite3_close_v2(state.connection);
    state.connection = nullptr;
}

bool IsDatabaseOpen() {
    return State().connection != nullptr;
}

void SetDatabaseClock(std::function<std::int64_t()> clock) {
    State().clock = std::move(clock);
}

std::int64_t DatabaseNow() {
    const DatabaseState& state = State();
    if (state.clock) return state.clock();
    return static_cast<std::int64_t>(std::time(nullptr));
}

void ResetDatabaseState() {
    CloseDatabase();
    State().clock = nullptr;
}

namespace db {

sqlite3* Connection() {
    return State().connection;
}

Statement::Statement(sqlite3* connection, const char* sql) {
    if (connection == nullptr) return;
    if (sqlite3_prepare_v2(connection, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::Bind(int index, std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX) ||
        sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK)
        bind_failed_ = true;
}

void Statement::Bind(int index, int value) {
    if (sqlite3_bind_int(stmt_, index, value) != SQLITE_OK) bind_failed_ = true;
}

void Statement::Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, static_cast<sqlite3_int64>(value)) != SQLITE_OK)
        bind_failed_ = true;
}

void Statement::Bind(int index, double value) {
    if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) bind_failed_ = true;
}

int Statement::Step() {
    if (stmt_ == nullptr) return SQLITE_MISUSE;
    if (bind_failed_) return SQLITE_RANGE;
    return sqlite3_step(stmt_);
}

void Statement::Reset() {
    if (stmt_ != nullptr) sqlite3_reset(stmt_);
    bind_failed_ = false;
}

int Statement::ColumnInt(int column) const {
    return sqlite3_column_int(stmt_, column);
}

std::int64_t Statement::ColumnInt64(int column) const {
    return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

double Statement::ColumnDouble(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::ColumnText(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    if (text == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

bool BeginTransaction() {
    sqlite3* connection = Connection();
    return connection != nullptr && Exec(connection, "BEGIN IMMEDIATE;");
}

void EndTransaction(bool began) {
    sqlite3* connection = Connection();
    if (!began || connection == nullptr) return;
    if (!Exec(connection, "COMMIT;")) Exec(connection, "ROLLBACK;");
}

}  // namespace db

}  // namespace lumen::store
