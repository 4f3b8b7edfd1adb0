/*
 * Tests the podcast directory search: encoding the search term for a query string, scanning the
 * directory's JSON answer into results by looking for fields near each collection name, and the
 * full search against the web test environment's HTTPS server. The scanner is run on a shared
 * fixture, on an empty results array and on a 25-entry answer with long descriptions. The search
 * test also checks the exact request target, and that a failed search empties the vector.
 */
#include "podcasts/podcast_search.h"

#include <gtest/gtest.h>

#include "net/web_test_env.h"

namespace lumen::podcasts {
namespace {

using testing::HttpReply;
using testing::WebFixture;
using testing::WebTestEnv;

TEST(PodcastSearchTest, EncodeSearchTerm) {
    EXPECT_EQ(EncodeSearchTerm("daily news"), "daily+news");
    // Each byte of a multi-byte UTF-8 character is percent-encoded on its own, in upper-case hex.
    EXPECT_EQ(EncodeSearchTerm("caf\xC3\xA9"), "caf%C3%A9");
    // ~, _, . and - pass through unchanged, while &, = and / are escaped.
    EXPECT_EQ(EncodeSearchTerm("a&b=c/d~e_f.g-h"), "a%26b%3Dc%2Fd~e_f.g-h");
}

TEST(PodcastSearchTest, ScanningTakesFieldsNearTheName) {
    const auto results = ScanPodcastSearchResults(WebFixture("itunes_search.json"));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].name, "The Daily");
    EXPECT_EQ(results[0].artist, "The New York Times");
    EXPECT_EQ(results[0].feed_url, "https://feeds.simplecast.com/54nAGcIl");
    EXPECT_EQ(results[0].image_url, "");
    // "Apple Exclusive Show" has no feedUrl within reach: not listed. An escaped quote ends
    // the name early.
    EXPECT_EQ(results[1].name, "The \\");
    EXPECT_EQ(results[1].feed_url, "https://feeds.example.com/quoted.xml");
    EXPECT_EQ(results[1].artist, "Caf\\u00e9 Hosts");
    // The window reaches back into the previous result, whose fields come first.
    EXPECT_EQ(results[2].name,
              "\xC3\x9Cn\xC3\xAF"
              "code Talk");
    EXPECT_EQ(results[2].feed_url, "https://feeds.example.com/quoted.xml");
    EXPECT_TRUE(ScanPodcastSearchResults("{\"resultCount\":0,\"results\":[]}").empty());
}

// Each 600-character description puts distance between one entry's name and the next entry's
// fields. All 25 still come back, which is the same number as the limit SearchPodcasts sends.
TEST(PodcastSearchTest, AtMostTheRequestedTwentyFive) {
    std::string answer = "{\"resultCount\":25,\"results\":[";
    for (int i = 0; i < 25; ++i) {
        answer += "{\"collectionName\":\"Show " + std::to_string(i) +
                  "\",\"feedUrl\":\"https://f.example/" + std::to_string(i) +
                  "\",\"description\":\"" + std::string(600, '.') + "\"},";
    }
    answer += "]}";
    const auto results = ScanPodcastSearchResults(answer);
    ASSERT_EQ(results.size(), 25u);
    // The last show keeps its own feed URL, so no neighbouring entry's field was taken in its
    // place.
    EXPECT_EQ(results[24].feed_url, "https://f.example/24");
}

TEST(PodcastSearchTest, SearchAgainstTheDirectory) {
    WebTestEnv env;
    env.https.Serve("/search",
                    HttpReply::Text(WebFixture("itunes_search.json"), "text/javascript"));
    // The vector starts non-empty, so the test can see SearchPodcasts replace its contents rather
    // than append to them.
    std::vector<PodcastSearchResult> results{PodcastSearchResult{}};
    ASSERT_TRUE(SearchPodcasts("the daily", results));
    EXPECT_EQ(results.size(), 3u);
    // The space becomes +, and media and limit are fixed parameters added after the term.
    EXPECT_EQ(env.https.Requests().back().target, "/search?term=the+daily&media=podcast&limit=25");

    // An empty body counts as a failed search, and the three results from before are cleared.
    env.https.Serve("/search", HttpReply::Text(""));
    EXPECT_FALSE(SearchPodcasts("nothing", results));
    EXPECT_TRUE(results.empty());
}

}  // namespace
}  // namespace lumen::podcasts
