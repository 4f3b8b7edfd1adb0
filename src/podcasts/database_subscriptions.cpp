/*
 * Adapts the store's subscription functions to the SubscriptionSink interface, so the OPML code
 * can add and list rows of the local database.
 */
#include "podcasts/database_subscriptions.h"

#include "store/database.h"

namespace lumen::podcasts {

int DatabaseSubscriptions::AddSubscription(const std::string& name, const std::string& feed_url,
                                           const std::string& image_url) {
    return store::AddSubscription(name, feed_url, image_url);
}

std::vector<OpmlSubscription> DatabaseSubscriptions::ListSubscriptions() {
    std::vector<OpmlSubscription> list;
    for (const store::PodcastSubscription& row : store::ListSubscriptions())
        list.push_back({row.name, row.feed_url});
    return list;
}

}  // namespace lumen::podcasts
