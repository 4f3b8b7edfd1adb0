// Reading podcast feeds and chapter files. Feeds are scanned with fixed substring rules rather
// than an XML parser: tag names match case-sensitively, only the first matching element inside
// an item counts, and "<item" also matches longer tag names. These rules are the behaviour.
// Malformed markup never fails: missing pieces give empty fields. No network here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/fetch_diagnostics.h"

namespace lumen::podcasts {

struct PodcastEpisode {
    std::string title;
    std::string description;  // still HTML
    std::string audio_url;
    std::string pub_date;  // as the feed writes it
    int duration_seconds = 0;
    std::string guid;
    std::string chapters_url;  // Podcasting 2.0 chapters document, or empty
};

struct PodcastChapter {
    double start_seconds = 0.0;
    std::string title;
};

// Text of the first <tag ...>...</tag>, CDATA unwrapped, entities and numeric references
// decoded; empty when absent.
std::string XmlElementText(std::string_view text, std::string_view tag);
// url="..." (anywhere after "<enclosure"), else url='...' after it; empty when absent.
std::string EnclosureUrl(std::string_view item);
// Line breaks for <br>, </p> and </div>, other tags dropped, a few entities decoded, at most
// two line breaks in a row, CR LF line ends.
std::string HtmlToText(std::string_view html);
// "1:02:03", "45:10" or plain seconds; 0 when unreadable.
int ParseDuration(std::string_view text);

// The channel title (left untouched when the feed has none before its first item) and the
// episodes of a fetched feed. With diagnostics, item_tags and episodes_extracted are written.
// True when at least one episode was kept. `episodes` is emptied first.
bool ParseFeedText(std::string_view text, std::string& channel_title,
                   std::vector<PodcastEpisode>& episodes,
                   net::FetchDiagnostics* diagnostics = nullptr);

// The chapters of a Podcasting 2.0 chapters document. `chapters` is emptied first; true when
// at least one was read.
bool ParseChaptersText(std::string_view text, std::vector<PodcastChapter>& chapters);

// The report shown when a feed cannot be loaded (CR LF lines). A password in the URL is
// masked.
std::string FormatFeedReport(std::string_view feed_url, const net::FetchDiagnostics& diagnostics);

}  // namespace lumen::podcasts
