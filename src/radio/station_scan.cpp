#include "radio/station_scan.h"

#include "net/utf8_text.h"

namespace lumen::radio {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Index of the next double quote at or after `from` that is not preceded by a backslash.
std::size_t NextUnescapedQuote(std::string_view text, std::size_t from) {
    std::size_t q = text.find('"', from);
    while (q != npos && q > 0 && text[q - 1] == '\\') q = text.find('"', q + 1);
    return q;
}

std::string QuotedKey(std::string_view key) {
    std::string pattern = "\"";
    pattern += key;
    pattern += "\":";
    return pattern;
}

std::size_t SkipSpacesTabs(std::string_view text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return at;
}

std::string_view StripSpacesTabs(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A playlist line: leading spaces and tabs, trailing spaces, tabs and carriage returns off.
std::string_view StripLine(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

template <typename Visit>
void ForEachLine(std::string_view body, Visit visit) {
    std::size_t start = 0;
    while (start <= body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == npos) end = body.size();
        if (!visit(body.substr(start, end - start))) return;
        if (end == body.size()) return;
        start = end + 1;
    }
}

// The value after `key` (found in the lower-cased copy) up to the line end, from the body itself.
bool PlsValue(std::string_view body, std::string_view lower, std::string_view key,
              std::string& value) {
    const std::size_t at = lower.find(key);
    if (at == npos) return false;
    const std::size_t start = at + key.size();
    std::size_t end = body.find_first_of("\r\n", start);
    if (end == npos) end = body.size();
    value = std::string(StripSpacesTabs(body.substr(start, end - start)));
    return true;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = text.find(from);
    while (at != std::string::npos) {
        text.replace(at, from.size(), to);
        at = text.find(from, at + to.size());
    }
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

void ForEachJsonObject(std::string_view text, std::size_t from,
                       const std::function<void(std::string_view object)>& visit) {
    std::size_t pos = from;
    while (pos < text.size()) {
        const std::size_t open = text.find('{', pos);
        if (open == npos) return;
        int depth = 1;
        bool inString = false;
        std::size_t i = open + 1;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"') {
                if (text[i - 1] != '\\') inString = !inString;
            } else if (!inString) {
                if (c == '{') {
                    ++depth;
                } else if (c == '}') {
                    if (--depth == 0) break;
                }
            }
        }
        if (i >= text.size()) return;
        visit(text.substr(open, i - open + 1));
        pos = i + 1;
    }
}

std::string JsonFindString(std::string_view object, std::string_view key) {
    const std::string pattern = QuotedKey(key) + "\"";
    const std::size_t at = object.find(pattern);
    if (at == npos) return {};
    const std::size_t start = at + pattern.size();
    const std::size_t end = NextUnescapedQuote(object, start);
    if (end == npos) return {};
    return std::string(object.substr(start, end - start));
}

std::string JsonFindValue(std::string_view object, std::string_view key) {
    const std::string pattern = QuotedKey(key);
    const std::size_t at = object.find(pattern);
    if (at == npos) return {};
    const std::size_t start = SkipSpacesTabs(object, at + pattern.size());
    if (start < object.size() && object[start] == '"') {
        const std::size_t end = NextUnescapedQuote(object, start + 1);
        if (end == npos) return {};
        return std::string(object.substr(start + 1, end - start - 1));
    }
    std::size_t end = object.find_first_of(",}]", start);
    if (end == npos) end = object.size();
    return std::string(object.substr(start, end - start));
}

int JsonFindInt(std::string_view object, std::string_view key) {
    const std::string pattern = QuotedKey(key);
    const std::size_t at = object.find(pattern);
    if (at == npos) return 0;
    const std::size_t start = SkipSpacesTabs(object, at + pattern.size());
    return net::LeadingInt(object.substr(start));
}

std::string XmlAttribute(std::string_view element, std::string_view name) {
    std::string pattern(name);
    pattern += "=\"";
    const std::size_t at = element.find(pattern);
    if (at == npos) return {};
    const std::size_t start = at + pattern.size();
    const std::size_t end = element.find('"', start);
    if (end == npos) return {};
    return std::string(element.substr(start, end - start));
}

std::vector<StationResult> ScanRadioBrowserStations(std::string_view text) {
    std::vector<StationResult> results;
    ForEachJsonObject(text, 0, [&](std::string_view object) {
        StationResult result;
        result.name = JsonFindString(object, "name");
        result.url = JsonFindString(object, "url_resolved");
        if (result.url.empty()) result.url = JsonFindString(object, "url");
        result.description = JsonFindString(object, "country");
        result.bitrate = JsonFindInt(object, "bitrate");
        result.kind = StationKind::Direct;
        if (!result.name.empty() && !result.url.empty()) results.push_back(std::move(result));
    });
    return results;
}

std::vector<StationResult> ScanTuneInOutlines(std::string_view text) {
    std::vector<StationResult> results;
    std::size_t pos = 0;
    std::size_t selfClose = 0;  // next "/>" at or after the last search, remembered
    bool selfCloseKnown = false;
    while (true) {
        const std::size_t start = text.find("<outline", pos);
        if (start == npos) break;
        if (!selfCloseKnown || (selfClose != npos && selfClose < start)) {
            selfClose = text.find("/>", start);
            selfCloseKnown = true;
        }
        std::size_t end = selfClose;
        if (end != npos) {
            end += 2;
        } else {
            end = text.find("</outline>", start);
            if (end == npos) break;
            end += 10;
        }
        const std::string_view element = text.substr(start, end - start);
        if (element.find("type=\"audio\"") != npos) {
            StationResult result;
            result.name = XmlAttribute(element, "text");
            result.url = XmlAttribute(element, "URL");
            result.description = XmlAttribute(element, "subtext");
            const std::string bitrate = XmlAttribute(element, "bitrate");
            result.bitrate = bitrate.empty() ? 0 : net::LeadingInt(bitrate);
            result.kind = StationKind::TuneInLink;
            ReplaceAll(result.name, "&amp;", "&");
            ReplaceAll(result.name, "&apos;", "'");
            ReplaceAll(result.name, "&quot;", "\"");
            if (!result.name.empty() && !result.url.empty()) results.push_back(std::move(result));
        }
        pos = end;
    }
    return results;
}

bool HasIHeartHits(std::string_view text) {
    return text.find("\"hits\"") != npos;
}

std::vector<StationResult> ScanIHeartStations(std::string_view text) {
    std::vector<StationResult> results;
    std::size_t bracket = npos;
    if (const std::size_t hits = text.find("\"hits\""); hits != npos)
        bracket = text.find('[', hits);
    const std::size_t stations = text.find("\"stations\"");
    if (bracket == npos && stations != npos) {
        if (const std::size_t found = text.find("\"results\"", stations); found != npos)
            bracket = text.find('[', found);
    }
    if (bracket == npos && stations != npos) bracket = text.find('[', stations);
    if (bracket == npos) return results;

    int depth = 1;
    bool inString = false;
    std::size_t end = bracket + 1;
    for (; end < text.size(); ++end) {
        const char c = text[end];
        if (c == '"') {
            if (text[end - 1] != '\\') inString = !inString;
        } else if (!inString) {
            if (c == '[') {
                ++depth;
            } else if (c == ']') {
                if (--depth == 0) break;
            }
        }
    }
    const std::string_view array =
        text.substr(bracket, end < text.size() ? end - bracket + 1 : npos);

    ForEachJsonObject(array, 0, [&](std::string_view object) {
        StationResult result;
        result.name = JsonFindString(object, "name");
        if (result.name.empty()) result.name = JsonFindString(object, "description");
        result.stationId = JsonFindValue(object, "id");
        result.description = JsonFindString(object, "city");
        const std::string state = JsonFindString(object, "state");
        if (!state.empty()) {
            if (!result.description.empty()) result.description += ", ";
            result.description += state;
        }
        const std::string callLetters = JsonFindString(object, "callLetters");
        if (!callLetters.empty() && result.name.find(callLetters) == std::string::npos)
            result.name = callLetters + " - " + result.name;
        result.bitrate = 0;
        result.kind = StationKind::IHeartStation;
        if (!result.name.empty() && !result.stationId.empty()) results.push_back(std::move(result));
    });
    return results;
}

std::vector<std::string> ScanCountryNames(std::string_view text) {
    std::vector<std::string> names;
    ForEachJsonObject(text, 0, [&](std::string_view object) {
        std::string name = JsonFindString(object, "name");
        if (!name.empty()) names.push_back(std::move(name));
    });
    return names;
}

namespace {

struct IHeartStreamKey {
    const char* key;
    const char* label;
};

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
    const std::size_t streams = text.find("\"streams\"");
    if (streams == npos) return {};
    const std::string_view rest = text.substr(streams);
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
    if (streams == npos) return options;
    const std::string_view rest = text.substr(streams);
    for (const IHeartStreamKey& entry : kIHeartStreams) {
        std::string url = JsonFindString(rest, entry.key);
        if (url.empty()) continue;
        bool listed = false;
        for (const StreamOption& option : options) listed = listed || option.url == url;
        if (!listed) options.push_back({std::move(url), entry.label});
    }
    return options;
}

bool IsPlaylistUrl(std::string_view url) {
    std::string lower = net::AsciiLower(url);
    if (const std::size_t query = lower.find('?'); query != std::string::npos) lower.resize(query);
    auto endsWith = [&](std::string_view suffix) {
        return lower.size() >= suffix.size() &&
               std::string_view(lower).substr(lower.size() - suffix.size()) == suffix;
    };
    if (lower.size() >= 5 && (endsWith(".m3u") || endsWith(".pls"))) return true;
    return lower.size() >= 6 && endsWith(".m3u8");
}

std::string FirstStreamInPlaylist(std::string_view body) {
    const std::string lower = net::AsciiLower(body);
    if (lower.find("[playlist]") != npos && lower.find("file1=") != npos) {
        std::string value;
        if (PlsValue(body, lower, "file1=", value) && !value.empty()) return value;
    }
    std::string found;
    ForEachLine(body, [&](std::string_view raw) {
        const std::string_view line = StripLine(raw);
        if (line.empty() || line.front() == '#' || line.size() <= 3) return true;
        if (StartsWith(line, "http")) {
            found = std::string(line);
            return false;
        }
        return true;
    });
    if (!found.empty()) return found;
    if (StartsWith(body, "http")) {
        return std::string(body.substr(0, body.find_first_of("\r\n \t")));
    }
    return {};
}

std::vector<StreamOption> ParsePlaylistOptions(std::string_view body) {
    std::vector<StreamOption> options;
    const std::string lower = net::AsciiLower(body);
    if (lower.find("[playlist]") != npos) {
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
        if (!options.empty()) return options;
    }
    std::string pending;
    bool hasPending = false;
    ForEachLine(body, [&](std::string_view raw) {
        const std::string_view line = StripLine(raw);
        if (line.size() > 7 && StartsWith(line, "#EXTINF:")) {
            const std::size_t comma = line.find(',');
            if (comma != npos) {
                pending = std::string(line.substr(comma + 1));
                hasPending = true;
            }
            return true;
        }
        if (!line.empty() && line.front() == '#') return true;
        if (line.size() < 4) return true;
        if (StartsWith(line, "http")) {
            StreamOption option;
            option.url = std::string(line);
            option.label = hasPending && !pending.empty()
                               ? pending
                               : "Stream " + std::to_string(options.size() + 1);
            options.push_back(std::move(option));
            pending.clear();
            hasPending = false;
        }
        return true;
    });
    return options;
}

std::string StationResultText(const StationResult& result) {
    std::string text = result.name;
    if (!result.description.empty()) text += " (" + result.description + ")";
    if (result.bitrate > 0) text += " [" + std::to_string(result.bitrate) + "k]";
    return text;
}

}  // namespace lumen::radio
