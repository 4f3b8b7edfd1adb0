// Turning directory answers into stations. Answers are not parsed as JSON or XML: they are
// scanned with the fixed substring rules below, and values are taken raw (JSON escapes are not
// decoded; only three entities in TuneIn names are). These rules are the behaviour, quirks
// included; do not "fix" them into a parser. No network here.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumen::radio {

enum class StationKind {
    kDirect = 0,         // url is the stream itself (or a playlist file to follow)
    kTuneInLink = 1,     // url returns a playlist body listing the streams
    kIHeartStation = 2,  // streams must be asked for by station_id
};

struct StationResult {
    std::string name;
    std::string url;
    std::string station_id;
    std::string description;
    int bitrate = 0;
    StationKind kind = StationKind::kDirect;
};

struct StreamOption {
    std::string url;
    std::string label;
};

// Calls `visit` with each object found from `from` on: a "{" up to its matching "}" (quotes
// respected, a quote after a backslash does not count), scanning on after it. An object the
// text ends inside is dropped.
void ForEachJsonObject(std::string_view text, std::size_t from,
                       const std::function<void(std::string_view object)>& visit);

// "key":"value" with nothing between; the raw value up to the next unescaped quote.
std::string JsonFindString(std::string_view object, std::string_view key);
// "key": then spaces/tabs; a quoted raw value, or the text up to the first , } or ].
std::string JsonFindValue(std::string_view object, std::string_view key);
// "key": then spaces/tabs; the leading decimal integer, 0 when none.
int JsonFindInt(std::string_view object, std::string_view key);
// The first name="value" in the element (case-sensitive); empty when absent.
std::string XmlAttribute(std::string_view element, std::string_view name);

// The stations of each directory's answer, in answer order.
std::vector<StationResult> ScanRadioBrowserStations(std::string_view text);
std::vector<StationResult> ScanTuneInOutlines(std::string_view text);
std::vector<StationResult> ScanIHeartStations(std::string_view text);
// True when the iHeartRadio search answer holds "hits" (else the second search is asked).
bool HasIHeartHits(std::string_view text);
// Country names of a Radio Browser countries answer, in answer order.
std::vector<std::string> ScanCountryNames(std::string_view text);

// The first stream of a station answer (from the first "streams" on), empty when none.
std::string ScanIHeartStreamUrl(std::string_view text);
std::vector<StreamOption> ScanIHeartStreamOptions(std::string_view text);

// Lower-cased, cut at "?", ending in .m3u / .pls (5 characters or more) or .m3u8 (6 or more).
bool IsPlaylistUrl(std::string_view url);
std::string FirstStreamInPlaylist(std::string_view body);
std::vector<StreamOption> ParsePlaylistOptions(std::string_view body);

// One line of the results list: name, " (description)", " [128k]".
std::string StationResultText(const StationResult& result);

}  // namespace lumen::radio
