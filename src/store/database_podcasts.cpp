// Podcast subscriptions; the feed URL is unique, so subscribing twice fails.
#include "store/database.h"
#include "store/database_statement.h"

namespace lumen::store {

int AddSubscription(const std::string& name, const std::string& feed_url,
                    const std::string& image_url) {
    // Example of the order subquery: with hand-placed rows up to 3 the new row gets 4, the end of
    // the list; while every row is 0, or the table is empty (MAX is NULL), it gets 0 and takes its
    // alphabetical place. last_updated starts at now.
    return db::InsertRow(
        "INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated, sort_order) "
        "VALUES (?, ?, ?, ?, (SELECT CASE WHEN MAX(sort_order) > 0 THEN MAX(sort_order) + 1 ELSE "
        "0 END FROM podcast_subscriptions));",
        name, feed_url, image_url, DatabaseNow());
}

bool DeleteSubscription(int id) {
    return db::RunToDone("DELETE FROM podcast_subscriptions WHERE id = ?;", id);
}

// An id that matches no row still completes, so the result is true for it too.
bool MarkSubscriptionUpdated(int id) {
    return db::RunToDone("UPDATE podcast_subscriptions SET last_updated = ? WHERE id = ?;",
                         DatabaseNow(), id);
}

std::vector<PodcastSubscription> ListSubscriptions() {
    // Rows with equal sort_order, all of them after a reset, are ordered by name ignoring ASCII
    // case.
    return db::ListRows(
        "SELECT id, name, feed_url, image_url, last_updated, sort_order FROM "
        "podcast_subscriptions ORDER BY sort_order ASC, name COLLATE NOCASE ASC;",
        [](const db::Statement& row) {
            PodcastSubscription s;
            row.ReadColumns(s.id, s.name, s.feed_url, s.image_url, s.last_updated, s.sort_order);
            return s;
        });
}

bool StoreSubscriptionOrder(const std::vector<PodcastSubscription>& list) {
    // Rows missing from the list keep their old sort_order.
    return db::StoreOrder("UPDATE podcast_subscriptions SET sort_order = ? WHERE id = ?;", list);
}

bool ResetSubscriptionOrder() {
    return db::RunToDone("UPDATE podcast_subscriptions SET sort_order = 0;");
}

}  // namespace lumen::store
