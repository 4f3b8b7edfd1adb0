// Exchanging podcast subscriptions with other podcast software as OPML files. The file is
// scanned with fixed substring rules (exact attribute names), not parsed. Titles are taken
// raw; feed URLs have the five XML entities decoded so that a query string survives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumen::podcasts {

// Files larger than this import nothing.
inline constexpr std::uintmax_t kOpmlMaxBytes = 10485760;

struct OpmlFeed {
    std::string title;  // may be empty
    std::string url;    // never empty
};

struct OpmlSubscription {
    std::string name;
    std::string feed_url;
    bool operator==(const OpmlSubscription&) const = default;
};

// Where subscriptions are kept (the database in the program, a fake in tests).
class SubscriptionSink {
public:
    virtual ~SubscriptionSink() = default;
    // The new id (1 or more); 0 or less when the feed URL is already subscribed or the insert
    // failed.
    virtual int AddSubscription(const std::string& name, const std::string& feed_url,
                                const std::string& image_url) = 0;
    // Every subscription in list order.
    virtual std::vector<OpmlSubscription> ListSubscriptions() = 0;
};

// ---- Reading and writing the file -----------------------------------------------------------

std::vector<OpmlFeed> ScanOpmlFeeds(std::string_view text);
// Empty for a file that cannot be read, is empty or is larger than kOpmlMaxBytes.
std::vector<OpmlFeed> ReadOpmlFeeds(const std::filesystem::path& path);

// "&" "<" ">" and the double quote as entities; the apostrophe too unless `keep_apostrophe`.
std::string OpmlEscape(std::string_view text, bool keep_apostrophe);
// The whole export file: UTF-8 byte-order mark, LF line ends.
std::string OpmlDocument(const std::vector<OpmlSubscription>& subscriptions);
bool WriteOpmlFile(const std::filesystem::path& path,
                   const std::vector<OpmlSubscription>& subscriptions);

// ---- The two commands of the podcasts dialog --------------------------------------------------

using ChoosePath = std::function<std::string()>;                // empty when cancelled
using Announce = std::function<void(const std::string& text)>;  // already translated
using FetchChannelTitle = std::function<std::string(const std::string& feed_url)>;

struct OpmlExportResult {
    bool written = false;
    int count = 0;
};

// No subscriptions: says so and asks for no file. Otherwise asks for the file, writes it and
// announces the outcome.
OpmlExportResult ExportOpml(SubscriptionSink& sink, const ChoosePath& choose_save_path,
                            const Announce& announce);

struct OpmlImportResult {
    int found = 0;
    int imported = 0;
    int skipped = 0;
};

// Asks for the file, subscribes to every feed in it and announces the counts. A feed without a
// title is fetched for its channel title (`fetch_title`; by default the feed reader, with no
// credentials), else named "Unknown Podcast". The caller reloads its list afterwards.
OpmlImportResult ImportOpml(SubscriptionSink& sink, const ChoosePath& choose_open_path,
                            const Announce& announce, const FetchChannelTitle& fetch_title = {});

// The channel title of a feed through the network, empty when it cannot be read.
std::string FetchFeedChannelTitle(const std::string& feed_url);

}  // namespace lumen::podcasts
