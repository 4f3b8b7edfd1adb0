#include "podcasts/episode_lines.h"

#include <gtest/gtest.h>

namespace lumen::podcasts {
namespace {

struct LineCase {
    const char* title;
    const char* date;
    std::string description;
    std::string line;
};

TEST(EpisodeLine, TitleDateAndExcerpt) {
    const std::string long_text(200, 'a');
    const LineCase cases[] = {
        {"Plain", "", "", "Plain"},
        {"Dated", "Mon, 02 Jan 2006 15:04:05 GMT", "", "Dated (02 Jan 2006)"},
        {"Short date", "Mon, 02 Jan", "", "Short date"},
        {"No comma", "2006-01-02T15:04:05Z", "", "No comma"},
        {"Tagged", "", "<p>Hello &amp; <b>welcome</b>&nbsp;back</p>",
         "Tagged - Hello & welcome back"},
        {"Blank start", "", " \n\t<br/> x &lt;y&gt; &quot;z&quot; &apos;w&apos;",
         "Blank start - x <y> \"z\" 'w'"},
        {"Long", "", long_text, "Long - " + std::string(147, 'a') + "..."},
        {"Exactly", "", std::string(150, 'b'), "Exactly - " + std::string(150, 'b')},
    };
    for (const LineCase& c : cases) {
        PodcastEpisode episode;
        episode.title = c.title;
        episode.pub_date = c.date;
        episode.description = c.description;
        EXPECT_EQ(EpisodeLine(episode), c.line) << c.title;
    }
    std::string accented;
    for (int i = 0; i < 160; ++i) accented += "é";
    const std::string excerpt = DescriptionExcerpt(accented);
    EXPECT_EQ(excerpt.size(), 147u * 2 + 3) << "counted in characters, not bytes";
}

TEST(SearchResultLine, NameAndArtist) {
    EXPECT_EQ(SearchResultLine({"Show", "https://feeds.test/a.xml", "", "Someone"}),
              "Show - Someone");
    EXPECT_EQ(SearchResultLine({"Show", "https://feeds.test/a.xml", "", ""}), "Show");
}

}  // namespace
}  // namespace lumen::podcasts
