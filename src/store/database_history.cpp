// Song history: the titles radio streams announced, newest 100 kept.
#include "store/database.h"
#include "store/database_statement.h"

namespace lumen::store {

// Empty titles are never stored, and without a connection the function returns before preparing
// anything.
void AddSong(const std::string& title) {
    if (title.empty() || db::Connection() == nullptr) return;
    {
        // A stream repeats its title; only a change is a new song.
        db::Statement latest(db::Connection(),
                             "SELECT title FROM song_history ORDER BY id DESC LIMIT 1;");
        // A failed prepare or an empty table falls through to the insert, so the first title is
        // always stored.
        if (latest.ok() && latest.Step() == SQLITE_ROW && latest.ColumnText(0) == title) return;
    }
    db::RunToDone("INSERT INTO song_history (title, timestamp) VALUES (?, ?);", title,
                  DatabaseNow());
    // Runs after every insert so the table never exceeds 100 rows: everything except the 100
    // highest ids is deleted.
    db::RunToDone(
        "DELETE FROM song_history WHERE id NOT IN (SELECT id FROM song_history ORDER BY id DESC "
        "LIMIT 100);");
}

std::vector<SongHistoryEntry> ListSongs() {
    return db::ListRows("SELECT id, title, timestamp FROM song_history ORDER BY id DESC LIMIT 100;",
                        [](const db::Statement& row) {
                            SongHistoryEntry song;
                            row.ReadColumns(song.id, song.title, song.timestamp);
                            return song;
                        });
}

void ClearSongs() {
    // After clearing, the next AddSong stores any non-empty title, since there is no newest title
    // to compare with.
    db::RunToDone("DELETE FROM song_history;");
}

}  // namespace lumen::store
