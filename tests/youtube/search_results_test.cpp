/*
 * Checks the parsers that turn yt-dlp and YouTube Data API text into results. JsonStringValue and
 * JsonFirstStringValue pull single string values out of one JSON object. ParseYtdlpResults reads
 * yt-dlp's one-object-a-line output. ParseApiResults reads an API answer and reports failure
 * through its ok flag. ParseYouTubeLink sorts a pasted link into video, playlist or channel.
 */
#include "youtube/search_results.h"

#include <gtest/gtest.h>

namespace lumen::youtube {
namespace {

TEST(SearchResults, JsonStringValues) {
    struct Case {
        std::string text;
        std::string key;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"id": "abc", "title": "T"})", "id", "abc"},
        {R"({"title": "He said \"hi\"\nthen"})", "title", "He said \"hi\" then"},
        {R"({"duration": 61, "duration_string": "1:01"})", "duration", "duration_string"},
        {R"({"title": "caf\u00e9 \ud83c\udfb5"})", "title", "caf\xc3\xa9 \xf0\x9f\x8e\xb5"},
        {R"({"title": "back\\slash"})", "title", "back\\slash"},
        {R"({"title": "no end)", "title", "no end"},
        {R"({"other": "x"})", "title", ""},
        {R"({"title" 5})", "title", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonStringValue(c.text, c.key), c.expected) << c.text;
    // Keys are tried in order and an empty value counts as absent, so the empty channel gives way
    // to the uploader.
    EXPECT_EQ(JsonFirstStringValue(R"({"uploader": "U", "channel": ""})", {"channel", "uploader"}),
              "U");
}

TEST(SearchResults, YtdlpLinesKeepEntriesWithIdAndTitle) {
    const std::string output =
        "WARNING: something\r\n"
        "{\"id\": \"a1\", \"title\": \"First\", \"channel\": \"C\", \"duration_string\": "
        "\"3:00\"}\r\n"
        "garbage {\"id\": \"zz\", \"title\": \"no\"}\n"
        "{\"video_id\": \"b2\", \"fulltitle\": \"Second\", \"uploader_id\": \"@u\"}\n"
        "{\"id\": \"c3\"}\n"
        "{\"title\": \"no id\"}\n"
        "{\"id\": \"d4\", \"title\": \"caf\xc3\xa9\"}";
    const auto results = ParseYtdlpResults(output);
    // Only lines that start with an object and carry both an id (id or video_id) and a title
    // (title or fulltitle) are kept, which leaves a1, b2 and d4. CRLF endings are handled, and the
    // WARNING, garbage, id-only and title-only lines are dropped.
    ASSERT_EQ(results.size(), 3u);
    // Entry text is the title, then " - " and the channel, then the duration in brackets, with
    // each part left out when absent.
    EXPECT_EQ(ResultEntryText(results[0]), "First - C [3:00]");
    EXPECT_EQ(ResultEntryText(results[1]), "Second - @u");
    EXPECT_EQ(results[2].id, "d4");
    EXPECT_EQ(ResultEntryText(results[2]), "caf\xc3\xa9");
    EXPECT_TRUE(ParseYtdlpResults("\x01\x02 not json at all\n{{{").empty());
}

TEST(SearchResults, ApiAnswer) {
    const std::string answer = R"({"nextPageToken": "NEXT", "items": [
      {"id": {"kind": "youtube#video", "videoId": "v1"},
       "snippet": {"title": "One", "channelTitle": "Ch1"}},
      {"id": {"kind": "youtube#video", "videoId": "v2"},
       "snippet": {"title": "", "channelTitle": "Ch2"}},
      {"id": {"kind": "youtube#video", "videoId": "v3"},
       "snippet": {"title": "Three", "channelTitle": "Ch3"}}]})";
    bool ok = false;
    const auto results = ParseApiResults(answer, ok);
    EXPECT_TRUE(ok);
    // The item with an empty title is skipped, so v1 and v3 remain.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].id, "v1");
    EXPECT_EQ(results[0].channel, "Ch1");
    EXPECT_EQ(results[1].title, "Three");
    ParseApiResults(R"({"error": {"code": 403, "message": "quota"}})", ok);
    EXPECT_FALSE(ok);
}

TEST(SearchResults, Links) {
    struct Case {
        std::string text;
        std::string id;
        bool playlist;
        bool channel;
    };
    // A list parameter wins over v. A channel path or an @ handle sets is_channel, with the @ left
    // off the id. A bare site address gives an empty id.
    const Case cases[] = {
        {"https://www.youtube.com/watch?v=abc123&t=5", "abc123", false, false},
        {"https://www.youtube.com/playlist?list=PL42&x=1", "PL42", true, false},
        {"https://www.youtube.com/watch?v=abc&list=PL9", "PL9", true, false},
        {"https://youtu.be/xyz?t=3", "xyz", false, false},
        {"https://www.youtube.com/channel/UC12/videos", "UC12", false, true},
        {"https://www.youtube.com/@someone", "someone", false, true},
        {"https://www.youtube.com/", "", false, false},
    };
    for (const auto& c : cases) {
        const auto link = ParseYouTubeLink(c.text);
        EXPECT_EQ(link.id, c.id) << c.text;
        EXPECT_EQ(link.is_playlist, c.playlist) << c.text;
        EXPECT_EQ(link.is_channel, c.channel) << c.text;
    }
    EXPECT_TRUE(IsYouTubeLink("HTTPS://YOUTU.BE/x"));
    EXPECT_FALSE(IsYouTubeLink("cats and dogs"));
}

}  // namespace
}  // namespace lumen::youtube
