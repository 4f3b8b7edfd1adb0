#include "podcasts/episode_lines.h"

#include <array>
#include <utility>

namespace lumen::podcasts {

namespace {

constexpr std::size_t kExcerptCharacters = 150;

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte offset of character `count` (the end when the text is shorter).
std::size_t CharacterOffset(std::string_view text, std::size_t count) {
    std::size_t offset = 0;
    for (std::size_t n = 0; n < count && offset < text.size(); ++n) {
        ++offset;
        while (offset < text.size() && IsContinuationByte(text[offset])) ++offset;
    }
    return offset;
}

std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) count += IsContinuationByte(c) ? 0 : 1;
    return count;
}

}  // namespace

std::string DescriptionExcerpt(std::string_view html) {
    std::string text;
    for (std::size_t i = 0; i < html.size(); ++i) {
        if (html[i] != '<') {
            text += html[i];
            continue;
        }
        const std::size_t close = html.find('>', i);
        if (close == std::string_view::npos) break;
        i = close;
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kEntities = {{
        {"&nbsp;", " "},
        {"&amp;", "&"},
        {"&quot;", "\""},
        {"&apos;", "'"},
        {"&lt;", "<"},
        {"&gt;", ">"},
    }};
    for (const auto& [entity, character] : kEntities) ReplaceAll(text, entity, character);
    const std::size_t start = text.find_first_not_of(" \n\r\t");
    text.erase(0, start == std::string::npos ? text.size() : start);
    if (CharacterCount(text) > kExcerptCharacters)
        text = text.substr(0, CharacterOffset(text, kExcerptCharacters - 3)) + "...";
    return text;
}

std::string EpisodeLine(const PodcastEpisode& episode) {
    std::string line = episode.title;
    const std::size_t comma = episode.pub_date.find(',');
    if (comma != std::string::npos && episode.pub_date.size() > comma + 12)
        line += " (" + episode.pub_date.substr(comma + 2, 11) + ")";
    const std::string excerpt = DescriptionExcerpt(episode.description);
    if (!excerpt.empty()) line += " - " + excerpt;
    return line;
}

std::string SearchResultLine(const PodcastSearchResult& result) {
    return result.artist.empty() ? result.name : result.name + " - " + result.artist;
}

}  // namespace lumen::podcasts
