// Radio favourites, listed in the user's order or alphabetically.
#include "store/database.h"
#include "store/database_statement.h"

namespace lumen::store {

int AddFavorite(const std::string& name, const std::string& url) {
    // Until the list has been ordered by hand every row keeps 0 (alphabetical place); after
    // that a new row goes to the end.
    return db::InsertRow(
        "INSERT INTO radio_favorites (name, url, created, sort_order) VALUES (?, ?, ?, (SELECT "
        "CASE WHEN MAX(sort_order) > 0 THEN MAX(sort_order) + 1 ELSE 0 END FROM "
        "radio_favorites));",
        name, url, DatabaseNow());
}

bool DeleteFavorite(int id) {
    return db::RunToDone("DELETE FROM radio_favorites WHERE id = ?;", id);
}

bool UpdateFavorite(int id, const std::string& name, const std::string& url) {
    return db::RunToDone("UPDATE radio_favorites SET name = ?, url = ? WHERE id = ?;", name, url,
                         id);
}

std::vector<RadioFavorite> ListFavorites() {
    return db::ListRows(
        "SELECT id, name, url, created, sort_order FROM radio_favorites "
        "ORDER BY sort_order ASC, name COLLATE NOCASE ASC;",
        [](const db::Statement& row) {
            RadioFavorite f;
            row.ReadColumns(f.id, f.name, f.url, f.created, f.sort_order);
            return f;
        });
}

bool StoreFavoriteOrder(const std::vector<RadioFavorite>& list) {
    return db::StoreOrder("UPDATE radio_favorites SET sort_order = ? WHERE id = ?;", list);
}

bool ResetFavoriteOrder() {
    return db::RunToDone("UPDATE radio_favorites SET sort_order = 0;");
}

}  // namespace lumen::store
