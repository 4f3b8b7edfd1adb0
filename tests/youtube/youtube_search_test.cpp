/*
 * Checks search paging through SearchSession. BeginSearch, BeginPlaylist or MoreRequest build a
 * request, YouTubeSearch or LoadMore run it, and TakeFirstPage or TakeMore fold the page into the
 * session's results. With an API key, the YouTube Data API is tried first against a local test
 * server, and a rejected or empty answer falls back to yt-dlp. Without a key, the fake yt-dlp
 * answers the "ytsearchN:" queries.
 */
#include "youtube/youtube_search.h"

#include <gtest/gtest.h>

#include "net/test_http_server.h"
#include "net/web_config.h"
#include "youtube/fake_ytdlp.h"

namespace lumen::youtube {
namespace {

using lumen::testing::FakeYtdlp;
using lumen::testing::HttpReply;
using lumen::testing::TestHttpServer;

// Searches run through a session the way the window runs them.
SearchPage FirstPage(SearchSession& session, const std::string& query,
                     const std::string& key = "") {
    SearchPage page = YouTubeSearch(session.BeginSearch(query, key), nullptr);
    // A failed page leaves the session untouched.
    if (page.ok) session.TakeFirstPage(page);
    return page;
}

TEST(YouTubeSearch, YtdlpPagingByCount) {
    // Results yt-dlp has for the query → Load More enabled after the first page.
    struct Case {
        int available;
        bool more;
    };
    // The first page asks for 50, and Load More is offered only when all 50 came back. So 49 means
    // the list is complete, and 0 is a failure.
    for (const Case c : {Case{49, false}, Case{50, true}, Case{120, true}, Case{0, false}}) {
        FakeYtdlp fake(FakeYtdlp::SearchBody(c.available));
        SearchSession session;
        const SearchPage page = FirstPage(session, "cats");
        EXPECT_EQ(page.ok, c.available > 0) << c.available;
        EXPECT_EQ(session.results().size(), static_cast<std::size_t>(std::min(c.available, 50)));
        EXPECT_EQ(session.CanLoadMore(), c.more) << c.available;
        // The query comes after "--" as a single ytsearch50: argument.
        EXPECT_EQ(fake.Args(), "--flat-playlist\n--dump-json\n--\nytsearch50:cats\n");
    }
}

TEST(YouTubeSearch, LoadMoreAsksForFiftyMoreAndAppendsOnlyNewOnes) {
    FakeYtdlp fake(FakeYtdlp::SearchBody(120));
    SearchSession session;
    FirstPage(session, "cats");
    ASSERT_TRUE(session.CanLoadMore());
    // Each request asks yt-dlp again for the whole list, 50 more than before, and TakeMore appends
    // only the ids it lacks. 100 gives 50 new ones, 150 is capped at 120 and gives 20, and the
    // next request gives none.
    std::size_t added = session.TakeMore(LoadMore(session.MoreRequest(""), nullptr));
    EXPECT_EQ(added, 50u);
    EXPECT_EQ(fake.Args(), "--flat-playlist\n--dump-json\n--\nytsearch100:cats\n");
    EXPECT_EQ(session.results()[50].id, "vid051");
    added = session.TakeMore(LoadMore(session.MoreRequest(""), nullptr));
    EXPECT_EQ(added, 20u);
    // Twenty new entries still leave Load More on; it turns off only when a request adds nothing.
    EXPECT_TRUE(session.CanLoadMore());
    added = session.TakeMore(LoadMore(session.MoreRequest(""), nullptr));
    EXPECT_EQ(added, 0u);
    EXPECT_FALSE(session.CanLoadMore());
    EXPECT_EQ(session.results().size(), 120u);
}

TEST(YouTubeSearch, TextThatLooksLikeOptionsOrShellStaysOneArgument) {
    FakeYtdlp fake(FakeYtdlp::SearchBody(3));
    const std::string marker = (fake.folder() / "touched").string();
    for (const std::string query :
         {"--exec touch " + marker, "$(touch " + marker + ")", "\"a & b\" | touch " + marker}) {
        SearchSession session;
        FirstPage(session, query);
        const std::string args = fake.Args();
        EXPECT_NE(args.find("--\nytsearch50:"), std::string::npos) << args;
        EXPECT_FALSE(std::filesystem::exists(marker)) << query;
    }
    // Quotes, the ampersand and the pipe are dropped from the last query, leaving "a  b  touch"
    // with all their spaces.
    EXPECT_EQ(fake.Args(),
              "--flat-playlist\n--dump-json\n--\nytsearch50:a  b  touch " + marker + "\n");
}

TEST(YouTubeSearch, GarbageAndErrorsFail) {
    // A failing exit, random bytes and empty output all count as failure.
    for (const char* body :
         {"echo 'ERROR: unable to download'; exit 1", "head -c 3000 /dev/urandom", "exit 0"}) {
        FakeYtdlp fake(body);
        SearchSession session;
        EXPECT_FALSE(FirstPage(session, "x").ok) << body;
        EXPECT_FALSE(session.CanLoadMore());
    }
}

TEST(YouTubeSearch, PlaylistLoadsInOnePiece) {
    FakeYtdlp fake(FakeYtdlp::SearchBody(60));
    SearchSession session;
    // A playlist request goes straight to LoadMore and fetches the whole playlist URL, so all 60
    // entries come in one page.
    SearchPage page = LoadMore(session.BeginPlaylist("PL42"), nullptr);
    ASSERT_TRUE(page.ok);
    session.TakeFirstPage(page);
    EXPECT_EQ(session.results().size(), 60u);
    EXPECT_FALSE(session.CanLoadMore());
    EXPECT_TRUE(session.playlist_mode());
    EXPECT_EQ(fake.Args(), "--flat-playlist\n--dump-json\n--\n" + GetYouTubeHosts().web_base +
                               "/playlist?list=PL42\n");
}

class ApiSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        YouTubeHosts hosts;
        // Only the API base is pointed at the test server; TearDown restores the default hosts.
        hosts.api_base = server_.BaseUrl();
        SetYouTubeHosts(hosts);
    }
    void TearDown() override { SetYouTubeHosts(YouTubeHosts{}); }
    TestHttpServer server_;
};

TEST_F(ApiSearchTest, ApiAnswersWhenAKeyIsSet) {
    server_.Serve("/youtube/v3/search", HttpReply::Text(R"({"nextPageToken": "P2", "items": [
                      {"id": {"videoId": "a1"}, "snippet": {"title": "Alpha", "channelTitle": "C"}}]})",
                                                        "application/json"));
    FakeYtdlp fake(FakeYtdlp::SearchBody(5));
    SearchSession session;
    const SearchPage page = FirstPage(session, "caf\xc3\xa9 & co", "KEY1");
    ASSERT_TRUE(page.ok);
    ASSERT_EQ(session.results().size(), 1u);
    EXPECT_EQ(session.results()[0].title, "Alpha");
    EXPECT_EQ(session.next_token(), "P2");
    EXPECT_FALSE(std::filesystem::exists(fake.ArgsFile()));  // yt-dlp not asked
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The query is percent-encoded as UTF-8, with spaces as %20 and & as %26, and 25 results are
    // asked for per page.
    EXPECT_EQ(requests[0].target,
              "/youtube/v3/search?part=snippet&type=video&maxResults=25&q=caf%C3%A9%20%26%20co"
              "&key=KEY1");
    session.TakeMore(LoadMore(session.MoreRequest("KEY1"), nullptr));
    // The stored nextPageToken goes back as pageToken on the next request.
    EXPECT_NE(server_.Requests().back().target.find("&pageToken=P2"), std::string::npos);
}

TEST_F(ApiSearchTest, RejectedKeyFallsBackToYtdlp) {
    // An error object, an empty body and an empty item list all count as a rejection.
    for (HttpReply reply :
         {HttpReply::Text(R"({"error": {"code": 400, "message": "API key not valid"}})"),
          HttpReply::Text(""), HttpReply::Text(R"({"items": []})")}) {
        server_.Serve("/youtube/v3/search", reply);
        FakeYtdlp fake(FakeYtdlp::SearchBody(7));
        SearchSession session;
        const SearchPage page = FirstPage(session, "dogs", "BADKEY");
        EXPECT_TRUE(page.ok);
        EXPECT_EQ(session.results().size(), 7u);
        // The fallback runs the same yt-dlp search as having no key would.
        EXPECT_EQ(fake.Args(), "--flat-playlist\n--dump-json\n--\nytsearch50:dogs\n");
    }
}

TEST(YouTubeSearch, NoKeyAndNoYtdlpFails) {
    SetYtdlpPath({});
    SearchSession session;
    EXPECT_FALSE(FirstPage(session, "x").ok);
}

}  // namespace
}  // namespace lumen::youtube
