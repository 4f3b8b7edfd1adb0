#include "podcasts/feed_reader.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "net/http_client.h"
#include "net/utf8_text.h"
#include "net/web_test_env.h"
#include "support/temp_folder.h"

namespace lumen::podcasts {
namespace {

using testing::HttpReply;
using testing::HttpRequestRecord;
using testing::WebFixture;
using testing::WebTestEnv;

class FeedReaderTest : public ::testing::Test {
protected:
    WebTestEnv env_;
};

TEST_F(FeedReaderTest, FeedWithChapters) {
    env_.https.Serve("/chaptered.xml",
                     HttpReply::Text(net::ReplaceAll(WebFixture("podcast_chapters.xml"),
                                                     "{{FEEDS}}", "https://feeds.test"),
                                     "application/rss+xml"));
    env_.https.Serve("/chapters/ep1.json", HttpReply::Text(WebFixture("chapters.json")));
    std::string title;
    std::vector<PodcastEpisode> episodes;
    net::FetchDiagnostics d;
    ASSERT_TRUE(ParseFeed("https://feeds.test/chaptered.xml", "", "", title, episodes, &d));
    EXPECT_EQ(title, "Chaptered Podcast");
    EXPECT_EQ(d.status, 200u);
    EXPECT_EQ(d.item_tags, 2);
    EXPECT_EQ(d.episodes_extracted, 2);
    ASSERT_EQ(episodes[0].chapters_url, "https://feeds.test/chapters/ep1.json");

    std::vector<PodcastChapter> chapters;
    ASSERT_TRUE(FetchPodcastChapters(episodes[0].chapters_url, chapters));
    ASSERT_EQ(chapters.size(), 4u);
    EXPECT_EQ(chapters[2].title, "Listener mail");
    EXPECT_FALSE(FetchPodcastChapters("", chapters));
    EXPECT_FALSE(FetchPodcastChapters("https://feeds.test/chapters/missing.json", chapters));
    EXPECT_TRUE(chapters.empty());
}

TEST_F(FeedReaderTest, FeedBehindAPassword) {
    env_.https.Route("/members.xml", [](const HttpRequestRecord& r) {
        if (r.Header("Authorization") == "Basic cmVhZGVyOnMzY3JldA==")
            return HttpReply::Text(WebFixture("podcast_cdata.xml"));
        HttpReply denied = HttpReply::Text("<html>Sign in</html>", "text/html");
        denied.status = 401;
        denied.headers.emplace_back("WWW-Authenticate", "Basic realm=\"members\"");
        return denied;
    });
    std::string title;
    std::vector<PodcastEpisode> episodes;
    EXPECT_TRUE(ParseFeed("https://feeds.test/members.xml", "reader", "s3cret", title, episodes));
    EXPECT_EQ(episodes.size(), 2u);

    net::FetchDiagnostics d;
    EXPECT_FALSE(ParseFeed("https://feeds.test/members.xml", "", "", title, episodes, &d));
    EXPECT_EQ(d.status, 401u);
    EXPECT_EQ(d.item_tags, 0);
    EXPECT_NE(FormatFeedReport("https://feeds.test/members.xml", d)
                  .find("Response preview (first 400 chars):\r\n<html>Sign in</html>"),
              std::string::npos);
}

TEST_F(FeedReaderTest, ReportOfAFeedThatCannotBeReached) {
    std::string title = "untouched";
    std::vector<PodcastEpisode> episodes{PodcastEpisode{}};
    net::FetchDiagnostics d;
    EXPECT_FALSE(ParseFeed("https://no-such-feed.invalid/rss", "", "", title, episodes, &d));
    EXPECT_EQ(title, "untouched");
    EXPECT_TRUE(episodes.empty());
    const std::string report = FormatFeedReport("https://no-such-feed.invalid/rss", d);
    EXPECT_NE(report.find("HTTP status: (not reached)\r\n"), std::string::npos);
    EXPECT_NE(report.find("Network error: 6 - "), std::string::npos);
    EXPECT_NE(report.find("Bytes received: 0\r\n"), std::string::npos);
    EXPECT_EQ(report.find("Response preview"), std::string::npos);
}

TEST_F(FeedReaderTest, SecretsStayOutOfTheLog) {
    testing::TempFolder temp;
    StartLog(temp / "lumenplayer.log");
    env_.Adjust([](net::WebConfig& c) { c.limits.text_body_cap = 1000; });
    env_.https.Serve("/big.xml", HttpReply::Text(std::string(5000, 'x')));
    EXPECT_EQ(net::FetchUrlText("https://reader:s3cret@feeds.test/big.xml").size(), 1000u);
    std::string title;
    std::vector<PodcastEpisode> episodes;
    ParseFeed("https://feeds.test/big.xml", "reader", "s3cret", title, episodes);
    StopLog();
    const std::string log = testing::ReadFile(temp / "lumenplayer.log");
    EXPECT_NE(log.find("feeds.test"), std::string::npos);
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
}

}  // namespace
}  // namespace lumen::podcasts
