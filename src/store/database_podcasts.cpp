// Podcast subscriptions; the feed URL is unique, so subscribing twice fails.
#include "store/database.h"
#include "store/database_statement.h"

namespace lumen::store {

int AddSubscription(const std::string& name, const std::string& feed_url,
                    const std::string& image_url) {
    return db::InsertRow(
        "INSERT INTO podcast_subscriptions (name, feed_url, image_url, last_updated, sort_order) "
        "VALUES (?, ?, ?, ?, (SELECT CASE WHEN MAX(sort_order) > 0 THEN MAX(sort_order) + 1 ELSE "
        "0 END FROM podcast_subscriptions));",
        name, feed_url, image_url, DatabaseNow());
}

bool DeleteSubscription(int id) {
    return db::RunToDone("DELETE FROM podcast_subscriptions WHERE id = ?;", id);
}

bool MarkSubscriptionUpdated(int id) {
    return db::RunToDone("UPDATE podcast_subscriptions SET last_updated = ? WHERE id = ?;",
                         DatabaseNow(), id);
}

std::vector<PodcastSubscription> ListSubscriptions() {
    return db::ListRows(
        "SELECT id, name, feed_url, image_url, last_updated, sort_order FROM "
        "podcast_subscriptions ORDER BY sort_order ASC, name COLLATE NOCASE ASC;",
        [](const db::Statement& row) {
            PodcastSubscription subscription;
            subscription.id = row.ColumnInt(0);
            subscription.name = row.ColumnText(1);
            subscription.feed_url = row.ColumnText(2);
            subscription.image_url = row.ColumnText(3);
            subscription.last_updated = row.ColumnInt64(4);
            subscription.sort_order = row.ColumnInt(5);
            return subscription;
        });
}

bool StoreSubscriptionOrder(const std::vector<PodcastSubscription>& list) {
    return db::StoreOrder("UPDATE podcast_subscriptions SET sort_order = ? WHERE id = ?;", list);
}

bool ResetSubscriptionOrder() {
    return db::RunToDone("UPDATE podcast_subscriptions SET sort_order = 0;");
}

}  // namespace lumen::store
