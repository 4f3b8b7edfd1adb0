// The program's subscriptions for OPML import and export: the `podcast_subscriptions` table
// of the local database (main thread only, like every database operation).
#pragma once

#include "podcasts/opml.h"

namespace lumen::podcasts {

class DatabaseSubscriptions : public SubscriptionSink {
public:
    int AddSubscription(const std::string& name, const std::string& feed_url,
                        const std::string& image_url) override;
    std::vector<OpmlSubscription> ListSubscriptions() override;
};

}  // namespace lumen::podcasts
