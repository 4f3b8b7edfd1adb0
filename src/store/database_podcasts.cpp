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
    std::vector<PodcastSubscription> subscriptions;
    db::Statement statement(db::Connection(),
                            "SELECT id, name, feed_url, image_url, last_updated, sort_order FROM "
                            "podcast_subscriptions ORDER BY sort_order ASC, name COLLATE NOCASE "
                            "ASC;");
    if (!statement.ok()) return subscriptions;
    while (statement.Step() == SQLITE_ROW) {
        PodcastSubscription subscription;
        subscription.id = statement.ColumnInt(0);
        subscription.name = statement.ColumnText(1);
        subscription.feed_url = statement.ColumnText(2);
        subscription.image_url = statement.ColumnText(3);
        subscription.last_updated = statement.ColumnInt64(4);
        subscription.sort_order = statement.ColumnInt(5);
        subscriptions.push_back(std::move(subscription));
    }
    return subscriptions;
}

bool StoreSubscriptionOrder(const std::vector<PodcastSubscription>& list) {
    return db::StoreOrder("UPDATE podcast_subscriptions SET sort_order = ? WHERE id = ?;", list);
}

bool ResetSubscriptionOrder() {
    return db::RunToDone("UPDATE podcast_subscriptions SET sort_order = 0;");
}

}  // namespace lumen::store
