// Runs every web scanner over one input and checks what must always hold of its results.
// Shared by the libFuzzer targets and the mutation test of the unit tests. Header only; needs
// nothing but the scanner sources (no network, no other part of the program).
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "net/fetch_diagnostics.h"
#include "net/release_json.h"
#include "net/url_encoding.h"
#include "net/utf8_text.h"
#include "podcasts/feed_scan.h"
#include "podcasts/opml.h"
#include "podcasts/podcast_search.h"
#include "radio/station_scan.h"

namespace lumen::fuzz {

// An invariant broken: abort so both the fuzzer and the test runner see it.
inline void Require(bool condition) {
    if (!condition) std::abort();
}

// Station directories, playlists, podcast search, OPML and release answers.
inline void RunDirectoryScanners(std::string_view bytes) {
    const std::string text = net::DecodeBodyText(bytes);
    Require(net::DecodeBodyText(text) == text);

    for (const auto& r : radio::ScanRadioBrowserStations(text))
        Require(!r.name.empty() && !r.url.empty() && r.kind == radio::StationKind::kDirect);
    for (const auto& r : radio::ScanTuneInOutlines(text))
        Require(!r.name.empty() && !r.url.empty() && r.kind == radio::StationKind::kTuneInLink);
    for (const auto& r : radio::ScanIHeartStations(text))
        Require(!r.name.empty() && !r.station_id.empty() && r.url.empty());
    for (const auto& name : radio::ScanCountryNames(text)) Require(!name.empty());
    radio::ScanIHeartStreamUrl(text);
    for (const auto& o : radio::ScanIHeartStreamOptions(text)) Require(!o.url.empty());
    radio::HasIHeartHits(text);
    radio::FirstStreamInPlaylist(text);
    for (const auto& o : radio::ParsePlaylistOptions(text)) Require(!o.label.empty());
    radio::IsPlaylistUrl(text);
    const std::string encoded = net::UrlEncodeQuery(text);
    Require(encoded.find_first_of(" &=?#/") == std::string::npos);
    radio::JsonFindValue(text, "id");
    radio::JsonFindInt(text, "bitrate");
    radio::XmlAttribute(text, "URL");

    for (const auto& r : podcasts::ScanPodcastSearchResults(text))
        Require(!r.name.empty() && !r.feed_url.empty() && r.image_url.empty());
    for (const auto& f : podcasts::ScanOpmlFeeds(text)) Require(!f.url.empty());
    podcasts::OpmlEscape(text, false);

    for (const auto& asset : net::ReleaseAssets(text))
        Require(asset.name.size() < text.size() && asset.url.size() < text.size());
    Require(net::ReadField(text, "tag_name").size() <= text.size());
}

// Feeds, descriptions and chapter documents.
inline void RunFeedScanners(std::string_view bytes) {
    const std::string text = net::DecodeBodyText(bytes);
    std::string title;
    std::vector<podcasts::PodcastEpisode> episodes;
    net::FetchDiagnostics diagnostics;
    const bool any = podcasts::ParseFeedText(text, title, episodes, &diagnostics);
    Require(any == !episodes.empty());
    Require(diagnostics.episodes_extracted == static_cast<int>(episodes.size()));
    Require(diagnostics.episodes_extracted <= diagnostics.item_tags);
    for (const auto& e : episodes) {
        Require(!e.title.empty() && !e.audio_url.empty());
        podcasts::HtmlToText(e.description);
    }
    const std::string plain = podcasts::HtmlToText(text);
    Require(plain.find("\n\n") == std::string::npos);  // every line feed follows a CR
    std::vector<podcasts::PodcastChapter> chapters;
    Require(podcasts::ParseChaptersText(text, chapters) == !chapters.empty());
    podcasts::XmlElementText(text, "title");
    podcasts::EnclosureUrl(text);
    podcasts::ParseDuration(text);
    podcasts::FormatFeedReport(text, diagnostics);
}

}  // namespace lumen::fuzz
