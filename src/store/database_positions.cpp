// Remembered playback positions, one row per entry text.
#include "store/database.h"
#include "store/database_statement.h"

namespace lumen::store {

void SaveFilePosition(const std::string& path, double seconds) {
    // Replaces the earlier row of the same path and stamps last_updated with DatabaseNow(); a
    // failure is not reported.
    db::RunToDone(
        "INSERT OR REPLACE INTO file_positions (path, position, last_updated) VALUES (?, ?, ?);",
        path, seconds, DatabaseNow());
}

double GetFilePosition(const std::string& path) {
    db::Statement statement(db::Connection(),
                            "SELECT position FROM file_positions WHERE path = ?;");
    // A closed database or a failed prepare answers 0, the same as a path without a row.
    if (!statement.ok()) return 0.0;
    statement.BindAll(path);
    if (statement.Step() != SQLITE_ROW) return 0.0;
    return statement.ColumnDouble(0);
}

}  // namespace lumen::store
