#include "podcasts/feed_scan.h"

#include <gtest/gtest.h>

#include "net/web_test_env.h"

namespace lumen::podcasts {
namespace {

using testing::WebFixture;

TEST(FeedScanTest, XmlElementText) {
    struct Case {
        const char* text;
        const char* tag;
        const char* expected;
    };
    const Case cases[] = {
        {"<title>Plain</title>", "title", "Plain"},
        {"<title type=\"x\">Attr</title>", "title", "Attr"},
        {"<title><![CDATA[Rock &amp; Roll]]></title>", "title", "Rock & Roll"},
        {"<title><![CDATA[a]]>b]]></title>", "title", "a]]>b"},
        {"<title>&amp;lt;b&amp;gt;</title>", "title", "<b>"},
        {"<title>&amp;amp;</title>", "title", "&"},
        {"<title>It&#8217;s &#x2019;x&#X2019;</title>", "title",
         "It\xE2\x80\x99s \xE2\x80\x99x\xE2\x80\x99"},
        {"<title>&#x1F600; &#0; &#70000; &#65;</title>", "title", "&#x1F600; &#0; &#70000; A"},
        {"<title>&quot;q&quot; &apos;a&apos; x&nbsp;y</title>", "title", "\"q\" 'a' x y"},
        {"<title>no end", "title", ""},
        {"<Title>case</Title>", "title", ""},
        // "<title" also matches a longer tag name.
        {"<titles>longer</titles><title>x</title>", "title", "longer</titles><title>x"},
        {"<itunes:duration>1:00</itunes:duration>", "itunes:duration", "1:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(XmlElementText(c.text, c.tag), c.expected) << c.text;
}

TEST(FeedScanTest, EnclosureUrl) {
    EXPECT_EQ(EnclosureUrl("<item><enclosure url=\"http://a/1.mp3\" type=\"audio/mpeg\"/></item>"),
              "http://a/1.mp3");
    EXPECT_EQ(EnclosureUrl("<item><enclosure type='audio/mpeg' url='http://a/2.mp3'/></item>"),
              "http://a/2.mp3");
    // The double-quoted form is looked for up to the end of the item.
    EXPECT_EQ(EnclosureUrl("<enclosure url='http://a/3.mp3'/><media:content url=\"http://m/4\"/>"),
              "http://m/4");
    EXPECT_EQ(EnclosureUrl("<item><media:content url=\"http://m/4\"/></item>"), "");
}

TEST(FeedScanTest, HtmlToText) {
    struct Case {
        const char* html;
        const char* text;
    };
    const Case cases[] = {
        {"<p>One</p><p>Two</p>", "One\r\n\r\nTwo\r\n\r\n"},
        {"a<br>b<br/>c<br class=\"x\">d", "a\r\nb\r\nc\r\nd"},
        {"a<BR>b", "ab"},
        {"<div>x</div><div>y</div>", "x\r\ny\r\n"},
        {"a\n\n\n\n\nb", "a\r\n\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"1 &lt; 2 &amp;&amp; &quot;x&quot; &#39;y&#39; &apos;z&apos;&nbsp;!",
         "1 < 2 && \"x\" 'y' 'z' !"},
        {"&amp;lt;b&amp;gt;", "<b>"},
        {"keep <unclosed", "keep <unclosed"},
        {"<a href=\"x\">link</a> <b>bold</b>", "link bold"},
    };
    for (const Case& c : cases) EXPECT_EQ(HtmlToText(c.html), c.text) << c.html;
}

TEST(FeedScanTest, ParseDuration) {
    struct Case {
        const char* text;
        int seconds;
    };
    const Case cases[] = {{"1:02:03", 3723}, {"45:10", 2710}, {"3600", 3600},
                          {"abc", 0},        {"", 0},         {"00:59", 59},
                          {"1:x", 0},        {" 90 ", 90},    {"1:2:3:4", 3723}};
    for (const Case& c : cases) EXPECT_EQ(ParseDuration(c.text), c.seconds) << c.text;
}

TEST(FeedScanTest, OrdinaryPodcast) {
    std::string title;
    std::vector<PodcastEpisode> episodes{PodcastEpisode{}};
    net::FetchDiagnostics d;
    ASSERT_TRUE(ParseFeedText(WebFixture("podcast_rss2.xml"), title, episodes, &d));
    EXPECT_EQ(title, "The Example Show");
    EXPECT_EQ(d.item_tags, 12);
    EXPECT_EQ(d.episodes_extracted, 10);
    ASSERT_EQ(episodes.size(), 10u);
    const PodcastEpisode& first = episodes[0];
    EXPECT_EQ(first.title, "Episode 1: The Story Continues");
    EXPECT_EQ(first.audio_url, "https://media.example.com/show/episode01.mp3");
    EXPECT_EQ(first.description, "<p>Notes for episode 1.</p>");
    EXPECT_EQ(first.pub_date, "Mon, 01 Jan 2024 08:00:00 GMT");
    EXPECT_EQ(first.guid, "show-episode-1");
    EXPECT_EQ(first.duration_seconds, 3723);
    EXPECT_EQ(first.chapters_url, "");
    EXPECT_EQ(episodes[1].duration_seconds, 2710);
    EXPECT_EQ(episodes[2].duration_seconds, 3600);
    EXPECT_EQ(episodes[3].title, "Episode 5: The Story Continues");  // 4 has no enclosure
    EXPECT_EQ(episodes[3].duration_seconds, 59);
}

TEST(FeedScanTest, CdataAndEntities) {
    std::string title;
    std::vector<PodcastEpisode> episodes;
    ASSERT_TRUE(ParseFeedText(WebFixture("podcast_cdata.xml"), title, episodes));
    EXPECT_EQ(title, "Tom & Jerry's Caf\xC3\xA9 Talk");
    ASSERT_EQ(episodes.size(), 2u);
    EXPECT_EQ(episodes[0].title, "Q&A: Rock & Roll");
    EXPECT_EQ(episodes[0].audio_url, "https://cdn.example.com/qa.mp3");
    EXPECT_EQ(HtmlToText(episodes[0].description), "One\r\n\r\nTwo\r\n\r\n");
    EXPECT_EQ(episodes[0].duration_seconds, 2710);
    EXPECT_EQ(episodes[1].title,
              "It\xE2\x80\x99s <here> \xE2\x80\x99now\xE2\x80\x99 &#x1F600;  end \"q\" 'a'");
    // The enclosure URL is taken raw.
    EXPECT_EQ(episodes[1].audio_url, "https://cdn.example.com/second.mp3?token=a&amp;b=1");
    EXPECT_EQ(HtmlToText(episodes[1].description), "Line\r\nbreak & morex\r\ny");
}

TEST(FeedScanTest, ChaptersLinkAndDocument) {
    std::string title;
    std::vector<PodcastEpisode> episodes;
    ASSERT_TRUE(ParseFeedText(WebFixture("podcast_chapters.xml"), title, episodes));
    ASSERT_EQ(episodes.size(), 2u);
    EXPECT_EQ(episodes[0].chapters_url, "{{FEEDS}}/chapters/ep1.json");
    EXPECT_EQ(episodes[1].chapters_url, "");

    std::vector<PodcastChapter> chapters{PodcastChapter{}};
    ASSERT_TRUE(ParseChaptersText(WebFixture("chapters.json"), chapters));
    ASSERT_EQ(chapters.size(), 4u);
    EXPECT_EQ(chapters[0].start_seconds, 0.0);
    EXPECT_EQ(chapters[0].title, "Intro");
    EXPECT_EQ(chapters[1].start_seconds, 62.5);
    EXPECT_EQ(chapters[1].title, "The \\\"big\\\" {topic}");
    EXPECT_EQ(chapters[2].start_seconds, 1805.25);
    EXPECT_EQ(chapters[2].title, "Listener mail");
    EXPECT_EQ(chapters[3].start_seconds, 3500.0);
    EXPECT_EQ(chapters[3].title, "");

    EXPECT_FALSE(ParseChaptersText("{\"chapters\"}", chapters));
    EXPECT_TRUE(chapters.empty());
    EXPECT_FALSE(ParseChaptersText("{\"chapters\": []}", chapters));
    EXPECT_FALSE(ParseChaptersText("[{\"startTime\":1}]", chapters));
}

TEST(FeedScanTest, MalformedFeedsNeverFail) {
    std::string title = "kept";
    std::vector<PodcastEpisode> episodes;
    net::FetchDiagnostics d;
    EXPECT_TRUE(ParseFeedText(WebFixture("podcast_malformed.xml"), title, episodes, &d));
    // The channel has no "</channel>": the title is left alone.
    EXPECT_EQ(title, "kept");
    ASSERT_EQ(episodes.size(), 1u);
    EXPECT_EQ(episodes[0].title, "First");
    EXPECT_EQ(d.item_tags, 3);  // the third "<item" has no end: the scan stops there
    EXPECT_EQ(d.episodes_extracted, 1);

    for (const char* text : {"", "<", "<item", "<item></item>", "<rss><channel></channel></rss>",
                             "<item><title>T</title><enclosure url=\"</item>",
                             "<channel><title>A</title><item></channel>"}) {
        EXPECT_FALSE(ParseFeedText(text, title, episodes, &d)) << text;
        EXPECT_TRUE(episodes.empty());
    }
}

TEST(FeedScanTest, FeedReport) {
    net::FetchDiagnostics failed;
    failed.error_code = 6;
    failed.error_text = "Could not resolve host: feeds.invalid";
    EXPECT_EQ(FormatFeedReport("https://feeds.invalid/rss", failed),
              "Feed URL:\r\nhttps://feeds.invalid/rss\r\n\r\n"
              "HTTP status: (not reached)\r\n"
              "Network error: 6 - Could not resolve host: feeds.invalid\r\n"
              "Bytes received: 0\r\n"
              "<item> tags in XML: 0\r\n"
              "Episodes extracted (had audio URL + title): 0");

    net::FetchDiagnostics page;
    page.status = 200;
    page.bytes_received = 1234;
    page.item_tags = 3;
    page.preview = "<html>";
    page.error_text = "Unsupported URL scheme (expected http:// or https://)";
    EXPECT_EQ(FormatFeedReport("https://user:secret@feeds.example/rss", page),
              "Feed URL:\r\nhttps://user:***@feeds.example/rss\r\n\r\n"
              "HTTP status: 200\r\n"
              "Error: Unsupported URL scheme (expected http:// or https://)\r\n"
              "Bytes received: 1234\r\n"
              "<item> tags in XML: 3\r\n"
              "Episodes extracted (had audio URL + title): 0\r\n\r\n"
              "Response preview (first 400 chars):\r\n<html>");
}

}  // namespace
}  // namespace lumen::podcasts
