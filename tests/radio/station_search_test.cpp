/*
 * Tests station search in its four parts against a fake web environment: Radio Browser, TuneIn and
 * iHeart searches, turning a result into stream URLs through plain lists and PLS or M3U playlists,
 * the Radio Browser country list loaded on a worker thread, and the menu that picks one stream
 * among several. WebTestEnv gives each test its own http and https servers, serves canned replies
 * by path and records every request. Tests check both the request targets built from the user's
 * words and what was parsed from the replies. The country list is process-wide state, so it is
 * reset around every test.
 */
#include "radio/station_search.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "net/utf8_text.h"
#include "net/web_test_env.h"
#include "support/fake_shell.h"

namespace lumen::radio {
namespace {

using testing::HttpReply;
using testing::HttpRequestRecord;
using testing::WebFixture;
using testing::WebTestEnv;

class StationSearchTest : public ::testing::Test {
protected:
    // A load that ends, even in failure, leaves CountriesLoaded true and makes
    // StartCountryListLoad refuse, so without this reset one country test would break the next.
    void SetUp() override { ResetCountryList(); }
    void TearDown() override { ResetCountryList(); }

    std::string Json(const std::string& name) {
        return net::ReplaceAll(WebFixture(name), "{{CDN}}", "http://cdn.test");
    }

    // A new fixture object is built for every test, so each test starts with no routes and an
    // empty request log.
    WebTestEnv env_;
};

TEST_F(StationSearchTest, RadioBrowserRequests) {
    env_.https.Serve(
        "/json/stations/search",
        HttpReply::Text(WebFixture("radio_browser_stations.json"), "application/json"));
    struct Case {
        const char* query;
        const char* country;
        const char* target;
    };
    // Spaces become '+', '&' becomes %26 and the UTF-8 bytes of "café" are percent-encoded. An
    // empty query leaves out name=. Only a country with no query adds
    // order=clickcount&reverse=true.
    const Case cases[] = {
        {"jazz & blues", "", "/json/stations/search?limit=100&hidebroken=true&name=jazz+%26+blues"},
        {"", "Germany",
         "/json/stations/"
         "search?limit=100&hidebroken=true&country=Germany&order=clickcount&reverse=true"},
        {"caf\xC3\xA9", "France",
         "/json/stations/search?limit=100&hidebroken=true&name=caf%C3%A9&country=France"},
        {"", "", "/json/stations/search?limit=100&hidebroken=true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Seeded with one default entry so the size check shows the results are replaced, not
        // appended to.
        std::vector<StationResult> results{StationResult{}};
        EXPECT_TRUE(SearchRadioBrowser(c.query, c.country, results));
        // Every case gets the same served reply, so every case expects the same three stations.
        EXPECT_EQ(results.size(), 3u);
        EXPECT_EQ(env_.https.Requests().back().target, c.target);
    }
}

// Nothing is served here, so every search meets a reply that cannot be parsed.
TEST_F(StationSearchTest, FailedSearchGivesNoResults) {
    std::vector<StationResult> results{StationResult{}};
    EXPECT_FALSE(SearchRadioBrowser("x", "", results));  // 404 page, not JSON
    // The seeded entry is gone: a failed search still clears the results.
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(SearchTuneIn("x", results));
    EXPECT_FALSE(SearchIHeart("x", results));
    EXPECT_TRUE(results.empty());
}

TEST_F(StationSearchTest, TuneInSearchAndResolution) {
    // The placeholder makes the result URLs point at tunein.test's Tune.ashx, which the route
    // below answers.
    env_.http.Serve("/Search.ashx",
                    HttpReply::Text(net::ReplaceAll(WebFixture("tunein_search.xml"), "{{TUNEIN}}",
                                                    "http://tunein.test"),
                                    "text/xml"));
    // Station s34682 gets a plain list of two URLs. Any other id gets a PLS whose File1 is itself
    // a playlist and whose File3 repeats File2.
    env_.http.Route("/Tune.ashx", [](const HttpRequestRecord& r) {
        if (r.target == "/Tune.ashx?id=s34682")
            return HttpReply::Text(
                "http://cdn.test/jazz24-128.mp3\nhttp://cdn.test/jazz24-64.aac\n");
        // A PLS naming a playlist and a stream twice.
        return HttpReply::Text(
            "[playlist]\nFile1=http://cdn.test/smooth.m3u\nTitle1=Playlist\n"
            "File2=http://cdn.test/smooth.mp3\nTitle2=MP3\nFile3=http://cdn.test/smooth.mp3\n");
    });
    std::vector<StationResult> results;
    ASSERT_TRUE(SearchTuneIn("jazz blues", results));
    EXPECT_EQ(env_.http.Requests().back().target, "/Search.ashx?query=jazz+blues");
    // Four results are parsed from the fixture; only the first two are resolved below.
    ASSERT_EQ(results.size(), 4u);

    // With several plain URLs, the first one is the stream to play.
    EXPECT_EQ(ResolveStreamUrl(results[0]), "http://cdn.test/jazz24-128.mp3");
    const auto options = ListStreamOptions(results[0]);
    ASSERT_EQ(options.size(), 2u);
    // Lines of a plain list have no titles, so they are labelled "Stream 1", "Stream 2" and so on.
    EXPECT_EQ(options[0].label, "Stream 1");
    EXPECT_EQ(options[1].url, "http://cdn.test/jazz24-64.aac");

    const auto pls = ListStreamOptions(results[1]);
    ASSERT_EQ(pls.size(), 1u);  // the playlist and the repeated URL are dropped
    // The kept entry takes its label from the PLS Title line of the same number.
    EXPECT_EQ(pls[0].label, "MP3");
    EXPECT_EQ(pls[0].url, "http://cdn.test/smooth.mp3");
}

// The tune reply holds just one URL, and it is a playlist, so that playlist is fetched and its
// entries become the options.
TEST_F(StationSearchTest, TuneInSingleNestedPlaylistIsOpened) {
    env_.http.Serve("/Tune.ashx", HttpReply::Text("http://cdn.test/inner.pls\n"));
    env_.http.Serve("/inner.pls",
                    HttpReply::Text("[playlist]\nFile1=http://cdn.test/a.mp3\nTitle1=A\n"
                                    "File2=http://cdn.test/b.aac\nTitle2=B\n"));
    const auto options = TuneInStreamOptions("http://tunein.test/Tune.ashx?id=s1");
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].label, "A");
    EXPECT_EQ(options[1].url, "http://cdn.test/b.aac");
}

// The first search answers total 0 with empty data, and that is what sends the code on to the v3
// search.
TEST_F(StationSearchTest, IHeartSearchFallsBackToTheSecondSearch) {
    env_.https.Serve("/api/v2/content/liveStations",
                     HttpReply::Text("{\"total\":0,\"data\":[]}", "application/json"));
    env_.https.Serve("/api/v3/search/all", HttpReply::Text(Json("iheart_search_v3.json")));
    std::vector<StationResult> results;
    ASSERT_TRUE(SearchIHeart("lite fm", results));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].station_id, "2501");
    const auto requests = env_.https.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The country is fixed at US with a limit of 20, and the words go in q= with the space as '+'.
    EXPECT_EQ(requests[0].target, "/api/v2/content/liveStations?countryCode=US&limit=20&q=lite+fm");
    EXPECT_EQ(requests[1].target, "/api/v3/search/all?keywords=lite+fm&startIndex=0&maxRows=20");
    for (const auto& r : requests)
        EXPECT_EQ(r.HeaderValues("Accept"), (std::vector<std::string>{"*/*", "application/json"}));
}

TEST_F(StationSearchTest, IHeartStationStreams) {
    env_.https.Serve("/api/v2/content/liveStations",
                     HttpReply::Text(Json("iheart_live_stations.json")));
    // Only station 1469 has a detail reply. Station 6204 from the same search gets 404.
    env_.https.Serve("/api/v2/content/liveStations/1469",
                     HttpReply::Text(Json("iheart_station.json")));
    // The station's PLS stream is fetched from the http server and replaced by its File1.
    env_.http.Serve("/zc1469.pls",
                    HttpReply::Text("[playlist]\nFile1=http://cdn.test/zc1469-from-pls\n"));
    std::vector<StationResult> results;
    ASSERT_TRUE(SearchIHeart("z100", results));
    EXPECT_EQ(env_.https.Requests().size(), 1u);  // "hits" present: no second search
    ASSERT_EQ(results[0].station_id, "1469");

    // Resolving takes the plain stream rather than the playlist entry.
    EXPECT_EQ(ResolveStreamUrl(results[0]), "http://cdn.test/zc1469-plain");
    const auto options = ListStreamOptions(results[0]);
    ASSERT_EQ(options.size(), 5u);
    EXPECT_EQ(options[2].label, "PLS");
    EXPECT_EQ(options[2].url, "http://cdn.test/zc1469-from-pls");  // playlist resolved
    EXPECT_TRUE(ListStreamOptions(results[1]).empty());            // 404 for station 6204
    // A station whose details fail has neither options nor a URL; the URL comes back as an empty
    // string.
    EXPECT_EQ(ResolveStreamUrl(results[1]), "");
}

TEST_F(StationSearchTest, DirectResultsAndPlaylistChains) {
    for (const char* name : {"a", "b", "c"}) {
        // Each playlist names the one after it: a.m3u points at b.m3u, b at c, c at d, and d.m3u
        // is never served.
        const std::string next = std::string(1, static_cast<char>(name[0] + 1));
        env_.http.Serve(std::string("/") + name + ".m3u",
                        HttpReply::Text("#EXTM3U\nhttp://cdn.test/" + next + ".m3u\n"));
    }
    // The key is the lowercase "file1", so keys are read without regard to case.
    env_.http.Serve("/live.pls", HttpReply::Text("[playlist]\nfile1=http://cdn.test/live.mp3\n"));

    StationResult direct;
    direct.name = "Direct";
    direct.url = "http://cdn.test/stream.mp3";
    EXPECT_EQ(ResolveStreamUrl(direct), "http://cdn.test/stream.mp3");
    const auto single = ListStreamOptions(direct);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].label, "Stream");
    EXPECT_EQ(env_.http.Requests().size(), 0u);

    direct.url = "http://cdn.test/live.pls";
    // A .pls URL is fetched and its first file is played.
    EXPECT_EQ(ResolveStreamUrl(direct), "http://cdn.test/live.mp3");
    EXPECT_EQ(ListStreamOptions(direct).at(0).url, "http://cdn.test/live.mp3");

    // Three playlists in a row: the third one found is returned as it is.
    EXPECT_EQ(ResolvePlaylistUrl("http://cdn.test/a.m3u"), "http://cdn.test/d.m3u");
    // A playlist that cannot be fetched resolves to an empty string.
    EXPECT_EQ(ResolvePlaylistUrl("http://cdn.test/missing.m3u"), "");
}

TEST_F(StationSearchTest, CountryListLoadsOnceOnAWorker) {
    env_.https.Serve("/json/countries",
                     HttpReply::Text(WebFixture("radio_browser_countries.json")));
    // on_loaded runs on the worker thread; the mutex and condition variable let the test thread
    // wait until it has run once.
    std::mutex mutex;
    std::condition_variable done;
    int calls = 0;
    auto on_loaded = [&] {
        std::lock_guard lock(mutex);
        ++calls;
        done.notify_all();
    };
    // True means a new load was started.
    ASSERT_TRUE(StartCountryListLoad(on_loaded));
    {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return calls == 1; });
    }
    EXPECT_TRUE(CountriesLoaded());
    EXPECT_FALSE(CountriesLoading());
    EXPECT_EQ(CountryList().size(), 4u);
    // "(Any)" comes before the countries in the combo entries, so the first country is at index 1.
    EXPECT_EQ(CountryComboEntries().front(), "(Any)");
    EXPECT_EQ(CountryComboEntries().at(1), "The United States Of America");
    EXPECT_EQ(env_.https.Requests().back().target,
              "/json/countries?hidebroken=true&order=stationcount&reverse=true");
    EXPECT_FALSE(StartCountryListLoad(on_loaded));  // loaded: not asked again
}

// No /json/countries route is served, so the worker's load fails.
TEST_F(StationSearchTest, FailedCountryListIsNotAskedAgain) {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    ASSERT_TRUE(StartCountryListLoad([&] {
        std::lock_guard lock(mutex);
        finished = true;
        done.notify_all();
    }));
    // A second start is refused both while the worker still runs and after it has finished.
    EXPECT_FALSE(StartCountryListLoad(nullptr));  // loading or loaded
    {
        std::unique_lock lock(mutex);
        done.wait(lock, [&] { return finished; });
    }
    // A failed load still counts as loaded, with an empty list, so it is not tried again.
    EXPECT_TRUE(CountriesLoaded());
    EXPECT_TRUE(CountryList().empty());
    EXPECT_FALSE(StartCountryListLoad(nullptr));
}

}  // namespace
}  // namespace lumen::radio

namespace lumen::radio {
namespace {

TEST(ChooseStreamOptionTest, MenuOnlyForSeveralOptions) {
    // Each option is built as {url, label}.
    const std::vector<StreamOption> one{{"http://a/1", "Stream"}};
    const std::vector<StreamOption> two{{"http://a/1", "Shoutcast"}, {"https://a/2", "HLS"}};
    testing::FakeUi ui;
    // FakeUi records every menu it is shown and answers it with menu_choice.
    ui.menu_choice = 2;
    EXPECT_EQ(ChooseStreamOption(one, ui), "http://a/1");
    EXPECT_TRUE(ui.menus.empty());
    EXPECT_EQ(ChooseStreamOption(two, ui), "https://a/2");
    ASSERT_EQ(ui.menus.size(), 1u);
    ASSERT_EQ(ui.menus[0].size(), 2u);
    EXPECT_EQ(ui.menus[0][0].text, "Shoutcast");
    // Menu commands are numbered from 1, so the choice 2 below picks the second URL and 0 can mean
    // dismissed.
    EXPECT_EQ(ui.menus[0][0].command, 1);
    EXPECT_EQ(ui.menus[0][1].command, 2);
    ui.menu_choice = 0;  // dismissed
    EXPECT_EQ(ChooseStreamOption(two, ui), "");
    // An empty option list gives an empty URL.
    EXPECT_EQ(ChooseStreamOption({}, ui), "");
}

}  // namespace
}  // namespace lumen::radio
