#include "podcasts/opml.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "base/text_table.h"
#include "net/utf8_text.h"
#include "podcasts/feed_reader.h"

namespace lumen::podcasts {
namespace {

namespace fs = std::filesystem;

std::string Text(const char* english) {
    return text::LookUpTextUtf8(english);
}

// A translated format with one or two %d.
std::string Format(const char* english, int a, int b = 0) {
    const std::string format = Text(english);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format.c_str(), a, b);
    return buffer;
}

void Say(const Announce& announce, const std::string& text) {
    if (announce) announce(text);
}

}  // namespace

std::vector<OpmlFeed> ReadOpmlFeeds(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec || size == 0 || size > kOpmlMaxBytes) return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return ScanOpmlFeeds(net::DecodeBodyText(bytes));
}

bool WriteOpmlFile(const fs::path& path, const std::vector<OpmlSubscription>& subscriptions) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << OpmlDocument(subscriptions);
    out.close();
    return true;
}

OpmlExportResult ExportOpml(SubscriptionSink& sink, const ChoosePath& choose_save_path,
                            const Announce& announce) {
    OpmlExportResult result;
    const std::vector<OpmlSubscription> subscriptions = sink.ListSubscriptions();
    if (subscriptions.empty()) {
        Say(announce, Text("No subscriptions to export"));
        return result;
    }
    const std::string path = choose_save_path ? choose_save_path() : std::string();
    if (path.empty()) return result;
    if (!WriteOpmlFile(path, subscriptions)) {
        Say(announce, Text("Failed to create file"));
        return result;
    }
    result.written = true;
    result.count = static_cast<int>(subscriptions.size());
    Say(announce, Format("Exported %d subscriptions", result.count));
    return result;
}

std::string FetchFeedChannelTitle(const std::string& feed_url) {
    std::string title;
    std::vector<PodcastEpisode> episodes;
    ParseFeed(feed_url, {}, {}, title, episodes);
    return title;
}

OpmlImportResult ImportOpml(SubscriptionSink& sink, const ChoosePath& choose_open_path,
                            const Announce& announce, const FetchChannelTitle& fetch_title) {
    OpmlImportResult result;
    const std::string path = choose_open_path ? choose_open_path() : std::string();
    if (path.empty()) return result;
    const std::vector<OpmlFeed> feeds = ReadOpmlFeeds(path);
    result.found = static_cast<int>(feeds.size());
    if (feeds.empty()) {
        Say(announce, Text("No feeds found in file"));
        return result;
    }
    Say(announce, Text("Importing feeds"));
    for (const OpmlFeed& feed : feeds) {
        std::string name = feed.title;
        if (name.empty())
            name = fetch_title ? fetch_title(feed.url) : FetchFeedChannelTitle(feed.url);
        if (name.empty()) name = Text("Unknown Podcast");
        if (sink.AddSubscription(name, feed.url, std::string()) >= 1) {
            ++result.imported;
        } else {
            ++result.skipped;
        }
    }
    if (result.skipped == 0) {
        Say(announce, Format("Imported %d feeds", result.imported));
    } else {
        Say(announce, Format("Imported %d feeds, %d skipped", result.imported, result.skipped));
    }
    return result;
}

}  // namespace lumen::podcasts
