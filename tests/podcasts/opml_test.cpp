#include "podcasts/opml.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "net/web_test_env.h"
#include "podcasts/database_subscriptions.h"
#include "store/database.h"
#include "support/temp_folder.h"

namespace lumen::podcasts {
namespace {

namespace fs = std::filesystem;
using testing::HttpReply;
using testing::TempFolder;
using testing::WebFixture;

// The database's rules: feed URLs are unique, ids start at 1.
class MemorySubscriptions : public SubscriptionSink {
public:
    int AddSubscription(const std::string& name, const std::string& feed_url,
                        const std::string& image_url) override {
        EXPECT_EQ(image_url, "");
        for (const auto& s : rows) {
            if (s.feed_url == feed_url) return -1;
        }
        rows.push_back({name, feed_url});
        return static_cast<int>(rows.size());
    }
    std::vector<OpmlSubscription> ListSubscriptions() override { return rows; }
    std::vector<OpmlSubscription> rows;
};

class OpmlTest : public ::testing::Test {
protected:
    ChoosePath PathOf(const fs::path& path) {
        return [this, path] {
            ++chooser_calls_;
            return path.string();
        };
    }
    Announce Record() {
        return [this](const std::string& text) { said_.push_back(text); };
    }

    TempFolder temp_;
    std::vector<std::string> said_;
    int chooser_calls_ = 0;
};

TEST_F(OpmlTest, ReadingOutlines) {
    const fs::path file = temp_ / "subs.opml";
    testing::WriteFile(file, WebFixture("subscriptions.opml"));
    const auto feeds = ReadOpmlFeeds(file);
    std::vector<std::string> lines;
    for (const auto& f : feeds) lines.push_back(f.title + " | " + f.url);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "The Daily | https://feeds.simplecast.com/54nAGcIl",
                         "Rock &amp; Roll Hour | https://feeds.example.com/rock.xml",
                         "Title Only | https://feeds.example.com/title-only.xml",
                         "Single Quoted | https://feeds.example.com/single.xml",
                         " | https://feeds.example.com/untitled.xml",
                     }));
    EXPECT_TRUE(ReadOpmlFeeds(temp_ / "missing.opml").empty());
    testing::WriteFile(temp_ / "empty.opml", "");
    EXPECT_TRUE(ReadOpmlFeeds(temp_ / "empty.opml").empty());
}

TEST_F(OpmlTest, ExportWritesTheFormatExactly) {
    MemorySubscriptions store;
    store.rows = {{"Tom's & Jerry's <Show>", "https://x.example/feed?a=1&b='2'"},
                  {"Caf\xC3\xA9 \"Talk\"", "https://y.example/rss"}};
    const fs::path file = temp_ / "podcasts.opml";
    const OpmlExportResult result = ExportOpml(store, PathOf(file), Record());
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.count, 2);
    EXPECT_EQ(said_, std::vector<std::string>{"Exported 2 subscriptions"});
    EXPECT_EQ(testing::ReadFile(file),
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<opml version=\"2.0\">\n"
              "  <head>\n"
              "    <title>Lumenplayer Podcast Subscriptions</title>\n"
              "  </head>\n"
              "  <body>\n"
              "    <outline type=\"rss\" text=\"Tom&apos;s &amp; Jerry&apos;s &lt;Show&gt;\" "
              "xmlUrl=\"https://x.example/feed?a=1&amp;b='2'\"/>\n"
              "    <outline type=\"rss\" text=\"Caf\xC3\xA9 &quot;Talk&quot;\" "
              "xmlUrl=\"https://y.example/rss\"/>\n"
              "  </body>\n"
              "</opml>\n");
}

TEST_F(OpmlTest, ExportWithNothingOrNowhereToWrite) {
    MemorySubscriptions store;
    EXPECT_FALSE(ExportOpml(store, PathOf(temp_ / "x.opml"), Record()).written);
    EXPECT_EQ(chooser_calls_, 0);
    store.rows = {{"A", "https://a.example/rss"}};
    EXPECT_FALSE(ExportOpml(store, PathOf(temp_ / "no/such/folder/x.opml"), Record()).written);
    EXPECT_FALSE(ExportOpml(
                     store, [] { return std::string(); }, Record())
                     .written);
    EXPECT_EQ(said_,
              (std::vector<std::string>{"No subscriptions to export", "Failed to create file"}));
}

TEST_F(OpmlTest, RoundTripAndSecondImportSkipsEverything) {
    MemorySubscriptions source;
    source.rows = {{"The Daily", "https://feeds.simplecast.com/54nAGcIl"},
                   {"Query Feed", "https://feeds.example.com/rss?id=7&format=mp3"},
                   {"Apostrophe Feed", "https://feeds.example.com/o'brien.xml"}};
    const fs::path file = temp_ / "podcasts.opml";
    ASSERT_TRUE(ExportOpml(source, PathOf(file), Record()).written);

    MemorySubscriptions target;
    int fetched = 0;
    auto no_fetch = [&](const std::string&) {
        ++fetched;
        return std::string();
    };
    said_.clear();
    OpmlImportResult first = ImportOpml(target, PathOf(file), Record(), no_fetch);
    EXPECT_EQ(first.imported, 3);
    EXPECT_EQ(first.skipped, 0);
    EXPECT_EQ(target.rows, source.rows);
    EXPECT_EQ(fetched, 0);
    EXPECT_EQ(said_, (std::vector<std::string>{"Importing feeds", "Imported 3 feeds"}));

    said_.clear();
    OpmlImportResult second = ImportOpml(target, PathOf(file), Record(), no_fetch);
    EXPECT_EQ(second.imported, 0);
    EXPECT_EQ(second.skipped, 3);
    EXPECT_EQ(said_, (std::vector<std::string>{"Importing feeds", "Imported 0 feeds, 3 skipped"}));
    EXPECT_EQ(target.rows.size(), 3u);
}

TEST_F(OpmlTest, UntitledFeedsAreNamedFromTheFeedOrUnknown) {
    testing::WebTestEnv env;
    env.https.Serve("/named.xml", HttpReply::Text(WebFixture("podcast_rss2.xml")));
    const fs::path file = temp_ / "untitled.opml";
    testing::WriteFile(file,
                       "<opml><body>\n"
                       "<outline type=\"rss\" xmlUrl=\"https://feeds.test/named.xml\"/>\n"
                       "<outline type=\"rss\" xmlUrl=\"https://feeds.test/gone.xml\"/>\n"
                       "<outline text=\"Rock &amp; Roll\" xmlurl=\"https://feeds.test/r.xml\"/>\n"
                       "</body></opml>\n");
    MemorySubscriptions store;
    const OpmlImportResult result = ImportOpml(store, PathOf(file), Record());
    EXPECT_EQ(result.imported, 3);
    EXPECT_EQ(store.rows,
              (std::vector<OpmlSubscription>{{"The Example Show", "https://feeds.test/named.xml"},
                                             {"Unknown Podcast", "https://feeds.test/gone.xml"},
                                             {"Rock &amp; Roll", "https://feeds.test/r.xml"}}));
}

TEST_F(OpmlTest, EmptyOrOversizedFilesImportNothing) {
    MemorySubscriptions store;
    const fs::path big = temp_ / "big.opml";
    std::string outline = "<outline type=\"rss\" text=\"x\" xmlUrl=\"https://x.example/rss\"/>\n";
    std::string content;
    while (content.size() <= 12u * 1024u * 1024u) content += outline;
    testing::WriteFile(big, content);
    const fs::path none = temp_ / "none.opml";
    testing::WriteFile(none, "<opml><body><outline text=\"Folder\"></outline></body></opml>");

    for (const fs::path& file : {big, none, temp_ / "missing.opml"}) {
        said_.clear();
        EXPECT_EQ(ImportOpml(store, PathOf(file), Record()).found, 0) << file;
        EXPECT_EQ(said_, std::vector<std::string>{"No feeds found in file"});
    }
    said_.clear();
    ImportOpml(
        store, [] { return std::string(); }, Record());
    EXPECT_TRUE(said_.empty());
    EXPECT_TRUE(store.rows.empty());
}

}  // namespace
}  // namespace lumen::podcasts

namespace lumen::podcasts {
namespace {

TEST(OpmlDatabaseTest, RoundTripBetweenTwoDatabases) {
    testing::TempFolder temp;
    store::ResetDatabaseState();
    ASSERT_TRUE(store::OpenDatabase(temp / "first.db"));
    DatabaseSubscriptions database;
    ASSERT_GE(database.AddSubscription("The Daily", "https://feeds.simplecast.com/54nAGcIl", ""),
              1);
    ASSERT_GE(database.AddSubscription("Query Feed", "https://f.example/rss?id=7&fmt=mp3", ""), 1);
    EXPECT_LT(database.AddSubscription("Again", "https://f.example/rss?id=7&fmt=mp3", ""), 1);
    const std::vector<OpmlSubscription> original = database.ListSubscriptions();
    const std::filesystem::path file = temp / "podcasts.opml";
    ASSERT_TRUE(ExportOpml(
                    database, [&] { return file.string(); }, nullptr)
                    .written);
    store::CloseDatabase();

    ASSERT_TRUE(store::OpenDatabase(temp / "second.db"));
    std::vector<std::string> said;
    auto record = [&](const std::string& text) { said.push_back(text); };
    const OpmlImportResult first = ImportOpml(
        database, [&] { return file.string(); }, record);
    EXPECT_EQ(first.imported, 2);
    EXPECT_EQ(database.ListSubscriptions(), original);
    const OpmlImportResult second = ImportOpml(
        database, [&] { return file.string(); }, record);
    EXPECT_EQ(second.skipped, 2);
    EXPECT_EQ(said.back(), "Imported 0 feeds, 2 skipped");
    store::ResetDatabaseState();
}

}  // namespace
}  // namespace lumen::podcasts
