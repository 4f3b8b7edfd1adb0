/*
 * Pulls stations, stream URLs and country names out of directory answers by substring search,
 * without building any parse tree. ForEachJsonObject cuts text into brace-balanced outermost
 * objects, and the JsonFind* and XmlAttribute helpers each take the first match of one key inside
 * one object or element. The Scan* functions combine these per directory, keep only entries that
 * have a name plus a URL or id, and tag each with its StationKind. Playlist bodies are read first
 * as PLS through PlsValue on a lower-cased copy, then line by line as M3U through ForEachLine and
 * StripLine. No function keeps state between calls.
 */
#include "radio/station_scan.h"

#include "base/ascii_text.h"
#include "net/utf8_text.h"

namespace lumen::radio {
namespace {

constexpr std::size_t kNpos = std::string_view::npos;

// Builds the `"key":` search pattern shared by the three JSON finders; for key name it gives
// "name" in quotes followed by a colon, so a space between the closing quote and the colon leaves
// the key unmatched.
std::string QuotedKey(std::string_view key) {
    std::string pattern = "\"";
    pattern += key;
    pattern += "\":";
    return pattern;
}

// Returns the first index at or after `at` that is neither a space nor a tab, or text.size() when
// the rest is all blanks; callers must bounds-check before indexing.
std::size_t SkipSpacesTabs(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return at;
}

// A playlist line: leading spaces and tabs, trailing spaces, tabs and carriage returns off.
std::string_view StripLine(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

// Calls `visit` with each line without its '\n' (a '\r' stays for StripLine to remove); `visit`
// returns false to stop early. Because the loop runs while start <= size, "a\nb\n" visits "a", "b"
// and a final "", and an empty body visits one empty line.
template <typename Visit>
void ForEachLine(std::string_view body, Visit visit) {
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == kNpos) end = body.size();
        if (!visit(body.substr(start, end - start))) return;
        if (end == body.size()) return;
        start = end + 1;
    }
}

// The value after `key` (found in the lower-cased copy) up to the line end, from the body itself.
bool PlsValue(std::string_view body, std::string_view lower, std::string_view key,
              std::string& value) {
    // The key must already be lower-case, and the match offset in `lower` is reused on `body`, so
    // both strings must have the same length and layout. The value runs to the first '\r' or '\n'
    // and is trimmed of spaces and tabs; true is returned even for an empty value, which callers
    // check separately.
    const std::size_t at = lower.find(key);
    if (at == kNpos) return false;
    const std::size_t start = at + key.size();
    std::size_t end = body.find_first_of("\r\n", start);
    if (end == kNpos) end = body.size();
    value = std::string(TrimAscii(body.substr(start, end - start), " \t"));
    return true;
}

}  // namespace

void ForEachJsonObject(std::string_view text, std::size_t from,
                       const std::function<void(std::string_view object)>& visit) {
    std::size_t pos = from;
    while (pos < text.size()) {
        const std::size_t open = text.find('{', pos);
        if (open == kNpos) return;
        // Depth starts at 1 for the opening brace itself; the object ends when a '}' brings it
        // back to 0.
        int depth = 1;
        bool in_string = false;
        std::size_t i = open + 1;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"') {
                // A quote preceded by a backslash does not toggle string state, so braces inside
                // string values are not counted.
                if (text[i - 1] != '\\') in_string = !in_string;
            } else if (!in_string) {
                if (c == '{') {
                    ++depth;
                } else if (c == '}') {
                    if (--depth == 0) break;
                }
            }
        }
        // An object still open at the end of the text ends the whole scan, not just that object.
        if (i >= text.size()) return;
        visit(text.substr(open, i - open + 1));
        // Scanning resumes after the closing brace, so only outermost objects are visited: in
        // [{"a":{"b":1}},{"c":2}] the visits are {"a":{"b":1}} and {"c":2}, never {"b":1}.
        pos = i + 1;
    }
}

std::string JsonFindString(std::string_view object, std::string_view key) {
    // The pattern demands the opening quote right after the colon, so "name":"x" yields x but
    // "name": "x" yields an empty string. The first occurrence in the object wins, including one
    // inside a nested object.
    const std::string pattern = QuotedKey(key) + "\"";
    const std::size_t at = object.find(pattern);
    if (at == kNpos) return {};
    const std::size_t start = at + pattern.size();
    const std::size_t end = net::NextUnescapedQuote(object, start);
    if (end == kNpos) return {};
    return std::string(object.substr(start, end - start));
}

// Accepts either a quoted or a bare value, which is why numeric ids use it: "id": 1234, gives
// "1234" and "id":"abc" gives abc. A bare value ends at the first ',', '}' or ']' and keeps any
// blanks before it, so "id":12 , gives "12 ".
std::string JsonFindValue(std::string_view object, std::string_view key) {
    const std::string pattern = QuotedKey(key);
    const std::size_t at = object.find(pattern);
    if (at == kNpos) return {};
    const std::size_t start = SkipSpacesTabs(object, at + pattern.size());
    if (start < object.size() && object[start] == '"') {
        const std::size_t end = net::NextUnescapedQuote(object, start + 1);
        if (end == kNpos) return {};
        return std::string(object.substr(start + 1, end - start - 1));
    }
    std::size_t end = object.find_first_of(",}]", start);
    if (end == kNpos) end = object.size();
    return std::string(object.substr(start, end - start));
}

// Missing key gives 0; "bitrate": 128, skips the space and yields 128.
int JsonFindInt(std::string_view object, std::string_view key) {
    const std::string pattern = QuotedKey(key);
    const std::size_t at = object.find(pattern);
    if (at == kNpos) return 0;
    const std::size_t start = SkipSpacesTabs(object, at + pattern.size());
    return net::LeadingInt(object.substr(start));
}

// Matches name=" followed by the value up to the next double quote; no entity or escape handling
// happens here, and the first occurrence in the element is taken.
std::string XmlAttribute(std::string_view element, std::string_view name) {
    std::string pattern(name);
    pattern += "=\"";
    const std::size_t at = element.find(pattern);
    if (at == kNpos) return {};
    const std::size_t start = at + pattern.size();
    const std::size_t end = element.find('"', start);
    if (end == kNpos) return {};
    return std::string(element.substr(start, end - start));
}

std::vector<StationResult> ScanRadioBrowserStations(std::string_view text) {
    std::vector<StationResult> results;
    // Each outermost object in the answer is a candidate; url_resolved is preferred over url,
    // country becomes the description, and objects missing a name or both URLs are dropped.
    ForEachJsonObject(text, 0, [&](std::string_view object) {
        StationResult result;
        result.name = JsonFindString(object, "name");
        result.url = JsonFindString(object, "url_resolved");
        if (result.url.empty()) result.url = JsonFindString(object, "url");
        result.description = JsonFindString(object, "country");
        result.bitrate = JsonFindInt(object, "bitrate");
        result.kind = StationKind::kDirect;
        if (!result.name.empty() && !result.url.empty()) results.push_back(std::move(result));
    });
    return results;
}

std::vector<StationResult> ScanTuneInOutlines(std::string_view text) {
    std::vector<StationResult> results;
    std::size_t pos = 0;
    // The "/>" search is redone only when the remembered position lies before the new "<outline",
    // so one long scan serves several elements. Once no "/>" remains (kNpos) it is never searched
    // again and every later element falls back to "</outline>".
    std::size_t self_close = 0;  // next "/>" at or after the last search, remembered
    bool self_close_known = false;
    while (true) {
        const std::size_t start = text.find("<outline", pos);
        if (start == kNpos) break;
        if (!self_close_known || (self_close != kNpos && self_close < start)) {
            self_close = text.find("/>", start);
            self_close_known = true;
        }
        std::size_t end = self_close;
        if (end != kNpos) {
            // Adds the length of "/>" so the element includes its closing characters.
            end += 2;
        } else {
            end = text.find("</outline>", start);
            // An element that has neither ending stops the whole scan.
            if (end == kNpos) break;
            // Ten is the length of "</outline>", so the element ends just after it.
            end += 10;
        }
        const std::string_view element = text.substr(start, end - start);
        // Only outlines carrying type="audio" become stations; any other outline is skipped, but
        // the scan still advances past its end.
        if (element.find("type=\"audio\"") != kNpos) {
            StationResult result;
            result.name = XmlAttribute(element, "text");
            result.url = XmlAttribute(element, "URL");
            result.description = XmlAttribute(element, "subtext");
            const std::string bitrate = XmlAttribute(element, "bitrate");
            // A missing bitrate attribute gives 0, which StationResultText then leaves out.
            result.bitrate = bitrate.empty() ? 0 : net::LeadingInt(bitrate);
            result.kind = StationKind::kTuneInLink;
            // Only these three entities are turned back into characters, and only in the name;
            // "&amp;" is replaced first, so the order of these three lines changes results for
            // text like "&amp;quot;".
            result.name = net::ReplaceAll(result.name, "&amp;", "&");
            result.name = net::ReplaceAll(result.name, "&apos;", "'");
            result.name = net::ReplaceAll(result.name, "&quot;", "\"");
            if (!result.name.empty() && !result.url.empty()) results.push_back(std::move(result));
        }
        pos = end;
    }
    return results;
}

bool HasIHeartHits(std::string_view text) {
    // Only the presence of the quoted key is tested, so an answer with "hits":[] still counts as
    // having hits.
    return text.find("\"hits\"") != kNpos;
}

std::vector<StationResult> ScanIHeartStations(std::string_view text) {
    std::vector<StationResult> results;
    // The station array is chosen in this order: the first '[' after "hits"; otherwise the first
    // '[' after a "results" that follows "stations"; otherwise the first '[' after "stations".
    // With none of these, no stations are returned.
    std::size_t bracket = kNpos;
    if (const std::size_t hits = text.find("\"hits\""); hits != kNpos)
        bracket = text.find('[', hits);
    const std::size_t stations = text.find("\"stations\"");
    if (bracket == kNpos && stations != kNpos) {
        if (const std::size_t found = text.find("\"results\"", stations); found != kNpos)
            bracket = text.find('[', found);
    }
    if (bracket == kNpos && stations != kNpos) bracket = text.find('[', stations);
    if (bracket == kNpos) return results;

    // Same bracket matching as ForEachJsonObject but for '[' and ']', so the object scan below
    // stays inside the chosen array.
    int depth = 1;
    bool in_string = false;
    std::size_t end = bracket + 1;
    for (; end < text.size(); ++end) {
        const char c = text[end];
        if (c == '"') {
            if (text[end - 1] != '\\') in_string = !in_string;
        } else if (!in_string) {
            if (c == '[') {
                ++depth;
            } else if (c == ']') {
                if (--depth == 0) break;
            }
        }
    }
    // When the array never closes, it runs to the end of the text.
    const std::string_view array =
        text.substr(bracket, end < text.size() ? end - bracket + 1 : kNpos);

    ForEachJsonObject(array, 0, [&](std::string_view object) {
        StationResult result;
        result.name = JsonFindString(object, "name");
        // A station without a name is listed under its description instead.
        if (result.name.empty()) result.name = JsonFindString(object, "description");
        result.station_id = JsonFindValue(object, "id");
        result.description = JsonFindString(object, "city");
        const std::string state = JsonFindString(object, "state");
        if (!state.empty()) {
            // City and state join as "Austin, TX"; with only a state the description is just "TX".
            if (!result.description.empty()) result.description += ", ";
            result.description += state;
        }
        const std::string call_letters = JsonFindString(object, "callLetters");
        // Call letters are prefixed unless the name already contains them: "KXYZ" and "Hits 101"
        // give "KXYZ - Hits 101", while "KXYZ 101" stays as it is.
        if (!call_letters.empty() && result.name.find(call_letters) == std::string::npos)
            result.name = call_letters + " - " + result.name;
        result.bitrate = 0;
        result.kind = StationKind::kIHeartStation;
        // These entries need an id rather than a URL, since their stream is fetched later by
        // station id.
        if (!result.name.empty() && !result.station_id.empty())
            results.push_back(std::move(result));
    });
    return results;
}

std::vector<std::string> ScanCountryNames(std::string_view text) {
    std::vector<std::string> names;
    // Every outermost object with a non-empty name contributes it, in answer order.
    ForEachJsonObject(text, 0, [&](std::string_view object) {
        std::string name = JsonFindString(object, "name");
        if (!name.empty()) names.push_back(std::move(name));
    });
    return names;
}

namespace {

// Pairs a JSON stream key of a station answer with the label shown for it.
struct IHeartStreamKey {
    const char* key;
    const char* label;
};

// The order here is the order in which stream options are offered.
constexpr IHeartStreamKey kIHeartStreams[] = {
    {"shoutcast_stream", "Shoutcast"},
    {"secure_shoutcast_stream", "Shoutcast (Secure)"},
    {"pls_stream", "PLS"},
    {"hls_stream", "HLS"},
    {"stw_stream", "STW"},
    {"flv_stream", "FLV"},
    {"secure_pls_stream", "PLS (Secure)"},
    {"secure_hls_stream", "HLS (Secure)"},
};

}  // namespace

std::string ScanIHeartStreamUrl(std::string_view text) {
    // Keys are looked up only from the first "streams" onward, so earlier fields with the same
    // names are ignored.
    const std::size_t streams = text.find("\"streams\"");
    if (streams == kNpos) return {};
    const std::string_view rest = text.substr(streams);
    // Only the first four keys are tried, in this order; the first non-empty URL is returned.
    for (const char* key :
         {"shoutcast_stream", "secure_shoutcast_stream", "pls_stream", "hls_stream"}) {
        std::string url = JsonFindString(rest, key);
        if (!url.empty()) return url;
    }
    return {};
}

std::vector<StreamOption> ScanIHeartStreamOptions(std::string_view text) {
    std::vector<StreamOption> options;
    const std::size_t streams = text.find("\"streams\"");
    if (streams == kNpos) return options;
    const std::string_view rest = text.substr(streams);
    for (const IHeartStreamKey& entry : kIHeartStreams) {
        std::string url = JsonFindString(rest, entry.key);
        if (url.empty()) continue;
        bool listed = false;
        // A URL listed under several keys is kept once, with the label of the earliest key in the
        // table.
        for (const StreamOption& option : options) listed = listed || option.url == url;
        if (!listed) options.push_back({std::move(url), entry.label});
    }
    return options;
}

bool IsPlaylistUrl(std::string_view url) {
    std::string lower = AsciiLower(url);
    if (const std::size_t query = lower.find('?'); query != std::string::npos) lower.resize(query);
    auto ends_with = [&](std::string_view suffix) {
        return lower.size() >= suffix.size() &&
               std::string_view(lower).substr(lower.size() - suffix.size()) == suffix;
    };
    if (lower.size() >= 5 && (ends_with(".m3u") || ends_with(".pls"))) return true;
    return lower.size() >= 6 && ends_with(".m3u8");
}

std::string FirstStreamInPlaylist(std::string_view body) {
    const std::string lower = AsciiLower(body);
    // A PLS body wins only when both "[playlist]" and "file1=" appear; an empty File1 value falls
    // through to the line scan.
    if (lower.find("[playlist]") != kNpos && lower.find("file1=") != kNpos) {
        std::string value;
        if (PlsValue(body, lower, "file1=", value) && !value.empty()) return value;
    }
    std::string found;
    ForEachLine(body, [&](std::string_view raw) {
        const std::string_view line = StripLine(raw);
        // Blank lines, '#' comment or directive lines and lines of three characters or fewer are
        // skipped; returning true keeps ForEachLine going.
        if (line.empty() || line.front() == '#' || line.size() <= 3) return true;
        if (line.starts_with("http")) {
            found = std::string(line);
            return false;
        }
        return true;
    });
    if (!found.empty()) return found;
    if (body.starts_with("http")) {
        return std::string(body.substr(0, body.find_first_of("\r\n \t")));
    }
    return {};
}

std::vector<StreamOption> ParsePlaylistOptions(std::string_view body) {
    std::vector<StreamOption> options;
    const std::string lower = AsciiLower(body);
    if (lower.find("[playlist]") != kNpos) {
        // PLS entries File1 to File20 are tried; a missing number is skipped, and the fallback
        // label keeps the PLS number, so a lone File3 without Title3 is labelled "Stream 3".
        for (int n = 1; n <= 20; ++n) {
            StreamOption option;
            if (!PlsValue(body, lower, "file" + std::to_string(n) + "=", option.url)) continue;
            if (option.url.empty()) continue;
            if (!PlsValue(body, lower, "title" + std::to_string(n) + "=", option.label) ||
                option.label.empty()) {
                option.label = "Stream " + std::to_string(n);
            }
            options.push_back(std::move(option));
        }
        // A PLS header with no usable File entries falls through to reading the body as M3U.
        if (!options.empty()) return options;
    }
    std::string pending;
    bool has_pending = false;
    ForEachLine(body, [&](std::string_view raw) {
        const std::string_view line = StripLine(raw);
        if (line.size() > 7 && line.starts_with("#EXTINF:")) {
            const std::size_t comma = line.find(',');
            if (comma != kNpos) {
                // The #EXTINF text after its first comma becomes the label of the next http line.
                pending = std::string(line.substr(comma + 1));
                has_pending = true;
            }
            return true;
        }
        if (!line.empty() && line.front() == '#') return true;
        if (line.size() < 4) return true;
        // Lines that are neither comments nor http URLs are ignored without clearing a pending
        // #EXTINF label, so that label passes to the next http line.
        if (line.starts_with("http")) {
            StreamOption option;
            option.url = std::string(line);
            option.label = has_pending && !pending.empty()
                               ? pending
                               : "Stream " + std::to_string(options.size() + 1);
            options.push_back(std::move(option));
            // Clearing here makes each #EXTINF label apply to one URL only.
            pending.clear();
            has_pending = false;
        }
        return true;
    });
    return options;
}

std::string StationResultText(const StationResult& result) {
    // For example, name "Jazz FM", description "UK" and bitrate 128 give "Jazz FM (UK) [128k]".
    std::string text = result.name;
    if (!result.description.empty()) text += " (" + result.description + ")";
    if (result.bitrate > 0) text += " [" + std::to_string(result.bitrate) + "k]";
    return text;
}

}  // namespace lumen::radio
