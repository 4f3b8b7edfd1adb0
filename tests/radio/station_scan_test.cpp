/*
 * Tests the text scanners behind radio station search. These are query encoding, a brace-matching
 * walk over JSON objects, key finders that return values with escapes left raw, an exact XML
 * attribute reader, and the parsers for Radio Browser, TuneIn and iHeart answers. The later tests
 * cover playlists: recognising playlist URLs by extension, taking the first stream from PLS or M3U
 * text, and listing every stream with a label. Larger answers come from named fixtures through
 * WebFixture, and edge cases are written inline.
 */
#include "radio/station_scan.h"

#include <gtest/gtest.h>

#include "net/url_encoding.h"

#include "net/web_test_env.h"

namespace lumen::radio {
namespace {

using testing::WebFixture;

// Collects each outermost object that ForEachJsonObject reports, with the scan starting at byte
// offset from in text.
std::vector<std::string> Objects(std::string_view text, std::size_t from = 0) {
    std::vector<std::string> objects;
    ForEachJsonObject(text, from, [&](std::string_view o) { objects.emplace_back(o); });
    return objects;
}

// Space becomes +, and letters, digits and -._~ pass through. Every other byte is percent-encoded
// on its own.
TEST(StationScanTest, UrlEncodeQuery) {
    EXPECT_EQ(net::UrlEncodeQuery("rock radio"), "rock+radio");
    EXPECT_EQ(net::UrlEncodeQuery("R&B"), "R%26B");
    EXPECT_EQ(net::UrlEncodeQuery("caf\xC3\xA9"), "caf%C3%A9");
    EXPECT_EQ(net::UrlEncodeQuery("A-z.0_9~"), "A-z.0_9~");
    // A literal + is escaped as %2B so it is not read back as a space.
    EXPECT_EQ(net::UrlEncodeQuery("a/b?c=d+e"), "a%2Fb%3Fc%3Dd%2Be");
    EXPECT_EQ(net::UrlEncodeQuery("\xF0\x9F\x8E\xB5"), "%F0%9F%8E%B5");
}

TEST(StationScanTest, ForEachJsonObjectVisitsOutermostObjectsAndDropsAnUnfinishedOne) {
    // A brace inside a string, including one after an escaped quote, is not counted, and a nested
    // object stays inside its parent. The last object is never closed, so it is dropped.
    EXPECT_EQ(Objects(R"([{"a":{"b":1}},{"c":"}{"}, {"d":"x\"}"} ,{"e":1)"),
              (std::vector<std::string>{R"({"a":{"b":1}})", R"({"c":"}{"})", R"({"d":"x\"}"})"}));
    // Starting at byte 1 skips the first object's opening brace. Its closing brace is not taken as
    // a start, so only the second object is visited.
    EXPECT_EQ(Objects(R"({"a":1}{"b":2})", 1), std::vector<std::string>{R"({"b":2})"});
    EXPECT_TRUE(Objects("no braces").empty());
}

TEST(StationScanTest, JsonFinders) {
    const std::string o =
        R"({"name":"a\"b","empty":"","id": 1469,"sid":"6204","n":-12x,"list":[1,2],"bitrate":"128","last":7})";
    struct Case {
        const char* key;
        std::string string;
        std::string value;
        int number;
    };
    // JsonFindString only takes a quoted value directly after the colon. JsonFindValue also reads
    // an unquoted value up to the next comma or closing brace, which is why list gives "[1".
    // JsonFindInt parses a leading integer from an unquoted value, so -12x gives -12, while the
    // quoted sid gives 0 even though its digits are there.
    const Case cases[] = {
        {"name", "a\\\"b", "a\\\"b", 0}, {"empty", "", "", 0},   {"id", "", "1469", 1469},
        {"sid", "6204", "6204", 0},      {"n", "", "-12x", -12}, {"list", "", "[1", 0},
        {"bitrate", "128", "128", 0},    {"last", "", "7", 7},   {"absent", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(JsonFindString(o, c.key), c.string);
        EXPECT_EQ(JsonFindValue(o, c.key), c.value);
        EXPECT_EQ(JsonFindInt(o, c.key), c.number);
    }
    // No white space is allowed before a string value.
    EXPECT_EQ(JsonFindString(R"({"name": "spaced"})", "name"), "");
    // JsonFindValue skips the space after the colon and drops the quotes.
    EXPECT_EQ(JsonFindValue(R"({"name": "spaced"})", "name"), "spaced");
}

// The attribute name must match exactly, including case, and a missing attribute gives an empty
// string.
TEST(StationScanTest, XmlAttributeIsExactAndCaseSensitive) {
    const std::string e = R"(<outline type="audio" text="A" URL="http://x/y" subtext="S"/>)";
    EXPECT_EQ(XmlAttribute(e, "URL"), "http://x/y");
    EXPECT_EQ(XmlAttribute(e, "url"), "");
    EXPECT_EQ(XmlAttribute(e, "text"), "A");
    EXPECT_EQ(XmlAttribute(e, "subtext"), "S");
    EXPECT_EQ(XmlAttribute(e, "bitrate"), "");
}

TEST(StationScanTest, RadioBrowserAnswer) {
    const auto results = ScanRadioBrowserStations(WebFixture("radio_browser_stations.json"));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].name, "Jazz Radio Blues");
    EXPECT_EQ(results[0].url, "http://jazzblues.ice.infomaniak.ch/jazzblues-high.mp3");
    EXPECT_EQ(results[0].description, "France");
    EXPECT_EQ(results[0].bitrate, 128);
    EXPECT_EQ(results[0].kind, StationKind::kDirect);
    // url_resolved empty: url is used.
    EXPECT_EQ(results[1].url, "http://streams.example.org/live.pls");
    EXPECT_EQ(results[1].bitrate, 0);
    // Escaped quotes stay raw, braces inside strings do not end the object.
    EXPECT_EQ(results[2].name, "The \\\"Best\\\" {Hits} Radio");
    EXPECT_EQ(results[2].url, "https://hits.example.net/stream?type=.mp3");
    EXPECT_EQ(results[2].bitrate, 320);
    // The description goes in parentheses and the bitrate in brackets with a k suffix. The bitrate
    // is left out when it is 0.
    EXPECT_EQ(StationResultText(results[0]), "Jazz Radio Blues (France) [128k]");
    EXPECT_EQ(StationResultText(results[1]), "Radio Playlist Only (Germany)");
}

TEST(StationScanTest, TuneInAnswer) {
    const auto results = ScanTuneInOutlines(WebFixture("tunein_search.xml"));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].name, "Jazz24 (Seattle, US)");
    // The URL is kept as written in the fixture, and the result's kind is kTuneInLink rather than
    // kDirect.
    EXPECT_EQ(results[0].url, "{{TUNEIN}}/Tune.ashx?id=s34682");
    EXPECT_EQ(results[0].description, "Nina Simone - Feeling Good");
    EXPECT_EQ(results[0].bitrate, 128);
    EXPECT_EQ(results[0].kind, StationKind::kTuneInLink);
    // Entities decoded in the name only.
    EXPECT_EQ(results[1].name, "Smooth & Cool Jazz '24' \"Live\"");
    EXPECT_EQ(results[1].description, "Chill &amp; relax");
    EXPECT_EQ(results[1].bitrate, 64);
    EXPECT_EQ(results[2].name, "Radio without bitrate");
    EXPECT_EQ(results[2].bitrate, 0);
    EXPECT_EQ(results[3].name, "Jazz Show Podcast");  // closed by </outline>
    // An outline that is never closed by /> or </outline> is not returned.
    EXPECT_TRUE(ScanTuneInOutlines("<outline type=\"audio\" text=\"x\" URL=\"y\"").empty());
}

TEST(StationScanTest, IHeartAnswers) {
    const auto live = ScanIHeartStations(WebFixture("iheart_live_stations.json"));
    ASSERT_EQ(live.size(), 4u);
    EXPECT_EQ(live[0].name, "WHTZ-FM - Z100");
    // The station's id is read as a string, and no stream URL is filled in at this stage.
    EXPECT_EQ(live[0].station_id, "1469");
    EXPECT_EQ(live[0].description, "New York, NY");
    EXPECT_EQ(live[0].kind, StationKind::kIHeartStation);
    EXPECT_TRUE(live[0].url.empty());
    // Name already holds the call letters (KIIS-FM is not in "KIIS FM 102.7", so it is added).
    EXPECT_EQ(live[1].name, "KIIS-FM - KIIS FM 102.7");
    EXPECT_EQ(live[1].station_id, "6204");
    EXPECT_EQ(live[1].description, "Los Angeles");
    EXPECT_EQ(live[2].name, "Quiet \\\"Night\\\" Radio");
    EXPECT_EQ(live[2].description, "TX");
    EXPECT_EQ(live[3].name, "WDES - Described Only");

    // Here the name already contains the call letters, so it is kept as is.
    const auto by_name =
        ScanIHeartStations(R"({"hits":[{"id":9,"name":"WABC 770 AM","callLetters":"WABC"}]})");
    ASSERT_EQ(by_name.size(), 1u);
    EXPECT_EQ(by_name[0].name, "WABC 770 AM");

    // A differently shaped answer with no hits array still yields its station, named with the same
    // call-letters rule.
    const auto v3 = ScanIHeartStations(WebFixture("iheart_search_v3.json"));
    ASSERT_EQ(v3.size(), 1u);
    EXPECT_EQ(v3[0].name, "WLTW-FM - WLTW 106.7 Lite FM");
    EXPECT_EQ(v3[0].station_id, "2501");

    // "results" after "stations", then the first "[" after it.
    const auto nested = ScanIHeartStations(
        R"({"stations":{"count":1,"results":[{"id":3,"name":"Nested"}]},"x":[{"id":4,"name":"Other"}]})");
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0].name, "Nested");
    // Without hits, or results under stations, there is nothing to scan.
    EXPECT_TRUE(ScanIHeartStations(R"({"nothing":[{"id":1,"name":"n"}]})").empty());
    // HasIHeartHits tells the two answer shapes apart: true for the hits fixture and false for the
    // v3 one.
    EXPECT_TRUE(HasIHeartHits(WebFixture("iheart_live_stations.json")));
    EXPECT_FALSE(HasIHeartHits(WebFixture("iheart_search_v3.json")));
}

TEST(StationScanTest, IHeartStreams) {
    const std::string station = WebFixture("iheart_station.json");
    EXPECT_EQ(ScanIHeartStreamUrl(station), "{{CDN}}/zc1469-plain");
    // One option is listed per distinct URL, each with a label naming its stream type.
    const auto options = ScanIHeartStreamOptions(station);
    std::vector<std::string> labels;
    for (const auto& o : options) labels.push_back(o.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Shoutcast", "Shoutcast (Secure)", "PLS", "HLS",
                                                "FLV"}));  // secure HLS repeats HLS's URL
    // Stream fields outside a streams object are ignored.
    EXPECT_EQ(ScanIHeartStreamUrl(R"({"name":"no streams","shoutcast_stream":"x"})"), "");
    // With both HLS and PLS streams present, the PLS URL is the one returned.
    EXPECT_EQ(ScanIHeartStreamUrl(R"({"streams":{"hls_stream":"h","pls_stream":"p"}})"), "p");
}

TEST(StationScanTest, CountryNames) {
    EXPECT_EQ(ScanCountryNames(WebFixture("radio_browser_countries.json")),
              (std::vector<std::string>{"The United States Of America", "Germany",
                                        "C\\u00f4te d'Ivoire", "\xC3\x85land Islands"}));
}

TEST(StationScanTest, IsPlaylistUrl) {
    struct Case {
        const char* url;
        bool playlist;
    };
    // Only the extension of the path counts: .m3u, .pls or .m3u8 in any case, with a query string
    // ignored. A name that is only the extension, or an extension inside the query, does not
    // count.
    const Case cases[] = {
        {"http://x/a.m3u", true},
        {"http://x/A.PLS?sid=1", true},
        {"http://x/live.m3u8", true},
        {"http://x/a.mp3", false},
        {"http://x/m3u", false},
        {".m3u", false},
        {"a.m3u", true},
        {".m3u8", false},
        {"x.m3u8", true},
        {"http://x/?f=a.pls", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPlaylistUrl(c.url), c.playlist) << c.url;
}

TEST(StationScanTest, FirstStreamInPlaylist) {
    struct Case {
        const char* body;
        const char* stream;
    };
    // PLS keys match in any case and their values are trimmed. In other text, lines that are not
    // http or https, such as comments or rtsp, are passed over.
    const Case cases[] = {
        {"[playlist]\r\nNumberOfEntries=1\r\nFile1= http://a.example/s \r\nTitle1=A\r\n",
         "http://a.example/s"},
        {"[Playlist]\nFILE1=http://caps.example/s\n", "http://caps.example/s"},
        {"#EXTM3U\n#EXTINF:-1,Station\n  http://m3u.example/live\r\nhttp://second\n",
         "http://m3u.example/live"},
        {"abc\nrtsp://x/y\nhttps://secure.example/s\n", "https://secure.example/s"},
        // A line is taken whole.
        {"http://only.example/s extra words", "http://only.example/s extra words"},
        {"[playlist]\nFile1=\nFile2=http://two\n", ""},
        {"nothing here", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FirstStreamInPlaylist(c.body), c.stream) << c.body;
}

TEST(StationScanTest, ParsePlaylistOptions) {
    auto urls_and_labels = [](const std::vector<StreamOption>& options) {
        std::vector<std::string> out;
        for (const auto& o : options) out.push_back(o.label + "=" + o.url);
        return out;
    };
    // PLS entries come back in number order rather than file order, with keys in any case. An
    // untitled entry is labelled "Stream" with its number.
    EXPECT_EQ(
        urls_and_labels(ParsePlaylistOptions(
            "[playlist]\nFile1=http://a/1\nTitle1=High\nfile3=http://a/3\nFILE2=http://a/2\n")),
        (std::vector<std::string>{"High=http://a/1", "Stream 2=http://a/2",
                                  "Stream 3=http://a/3"}));
    // An #EXTINF title labels only the next URL kept, and an #EXTINF without a comma gives no
    // title. An ftp line is skipped while the pending title waits for the next URL, so Backup
    // labels the third stream.
    EXPECT_EQ(
        urls_and_labels(ParsePlaylistOptions(
            "#EXTM3U\r\n#EXTINF:-1,Main feed\r\nhttp://m/1\r\nhttp://m/2\r\n#EXTINF:nocomma\r\n"
            "#EXTINF:-1,Backup\r\nftp://skip\r\nhttp://m/3\r\n")),
        (std::vector<std::string>{"Main feed=http://m/1", "Stream 2=http://m/2",
                                  "Backup=http://m/3"}));
    // "[playlist]" without any entry falls back to lines.
    EXPECT_EQ(urls_and_labels(ParsePlaylistOptions("[playlist]\nhttp://plain/1\n")),
              std::vector<std::string>{"Stream 1=http://plain/1"});
}

}  // namespace
}  // namespace lumen::radio
