// Bookmarks: a position in an entry (path or URL).
#include "base/time_format.h"
#include "store/database.h"
#include "store/database_statement.h"

namespace lumen::store {

int AddBookmark(const std::string& path, double seconds) {
    return db::InsertRow("INSERT INTO bookmarks (path, position, created) VALUES (?, ?, ?);", path,
                         seconds, DatabaseNow());
}

bool DeleteBookmark(int id) {
    return db::RunToDone("DELETE FROM bookmarks WHERE id = ?;", id);
}

std::vector<Bookmark> ListBookmarks() {
    std::vector<Bookmark> bookmarks;
    db::Statement statement(
        db::Connection(),
        "SELECT id, path, position, created FROM bookmarks ORDER BY created DESC;");
    if (!statement.ok()) return bookmarks;
    while (statement.Step() == SQLITE_ROW) {
        Bookmark bookmark;
        bookmark.id = statement.ColumnInt(0);
        bookmark.path = statement.ColumnText(1);
        bookmark.position = statement.ColumnDouble(2);
        bookmark.created = statement.ColumnInt64(3);
        bookmark.display_text = BookmarkDisplayText(bookmark.path, bookmark.position);
        bookmarks.push_back(std::move(bookmark));
    }
    return bookmarks;
}

std::string BookmarkDisplayText(const std::string& path, double position) {
    // Entries may be Windows paths from a portable copy, so a backslash also separates.
    const std::size_t separator = path.find_last_of("/\\");
    std::string text = separator == std::string::npos ? path : path.substr(separator + 1);
    text += " @ ";
    text += playback::FormatTime(position);
    return text;
}

}  // namespace lumen::store
