// Bookmarks: a position in an entry (path or URL).
#include "base/entry_name.h"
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
    return db::ListRows("SELECT id, path, position, created FROM bookmarks ORDER BY created DESC;",
                        [](const db::Statement& row) {
                            Bookmark b;
                            row.ReadColumns(b.id, b.path, b.position, b.created);
                            b.display_text = BookmarkDisplayText(b.path, b.position);
                            return b;
                        });
}

std::string BookmarkDisplayText(const std::string& path, double position) {
    // Entries may be Windows paths from a portable copy, so a backslash also separates.
    std::string text = EntryFileName(path);
    text += " @ ";
    text += playback::FormatTime(position);
    return text;
}

}  // namespace lumen::store
