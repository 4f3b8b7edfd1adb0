#include "podcasts/feed_scan.h"

#include <charconv>
#include <climits>
#include <cmath>

#include "net/utf8_text.h"

namespace lumen::podcasts {
namespace {

constexpr std::size_t kNpos = std::string_view::npos;

bool StartsAt(std::string_view text, std::size_t at, std::string_view what) {
    return text.substr(at, what.size()) == what;
}

// "&amp;" to "&" where the search resumes at the "&" just written, so "&amp;amp;" ends as "&".
std::string DecodeAmpersands(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t at = text.find("&amp;", pos);
        if (at == kNpos) break;
        out.append(text.substr(pos, at - pos));
        out += '&';
        pos = at + 5;
        while (StartsAt(text, pos, "amp;")) pos += 4;
    }
    out.append(text.substr(pos));
    return out;
}

// Digits after "&#": hexadecimal after x/X, else decimal; leading digits only, like strtol.
long ReferenceValue(std::string_view digits) {
    int base = 10;
    if (!digits.empty() && (digits.front() == 'x' || digits.front() == 'X')) {
        base = 16;
        digits.remove_prefix(1);
    }
    long value = 0;
    for (const char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) break;
        value = value * base + d;
        if (value > 0x7FFFFFFF) return -1;
    }
    return value;
}

std::string DecodeNumericReferences(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t at = text.find("&#", pos);
        if (at == kNpos) break;
        out.append(text.substr(pos, at - pos));
        const std::size_t semi = text.find(';', at);
        if (semi != kNpos && semi - at + 1 <= 8) {
            const long value = ReferenceValue(text.substr(at + 2, semi - at - 2));
            if (value >= 1 && value <= 65535) {
                out += net::EncodeUtf8(static_cast<std::uint32_t>(value));
                pos = semi + 1;
                continue;
            }
        }
        out.append("&#");
        pos = at + 2;
    }
    out.append(text.substr(pos));
    return out;
}

// Emulates "%d:%d:%d" (or fewer fields): how many integers were matched.
int ScanColonInts(std::string_view text, int* values, int wanted) {
    std::size_t i = 0;
    for (int field = 0; field < wanted; ++field) {
        if (field > 0) {
            if (i >= text.size() || text[i] != ':') return field;
            ++i;
        }
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' ||
                                   text[i] == '\n' || text[i] == '\v' || text[i] == '\f'))
            ++i;
        std::size_t digits_start = i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++digits_start;
        std::size_t end = digits_start;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end == digits_start) return field;
        values[field] = net::LeadingInt(text.substr(i, end - i));
        i = end;
    }
    return wanted;
}

int ClampToInt(long long value) {
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double LeadingDouble(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0.0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (result.ec != std::errc() || !std::isfinite(value)) return 0.0;
    return value;
}

// "https://user:secret@host/..." shown as "https://user:***@host/...".
std::string MaskPassword(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == kNpos) return std::string(url);
    const std::size_t start = scheme + 3;
    const std::size_t host_end = url.find_first_of("/?#", start);
    const std::size_t at = url.rfind('@', host_end == kNpos ? url.size() : host_end);
    if (at == kNpos || at < start) return std::string(url);
    const std::size_t colon = url.find(':', start);
    if (colon == kNpos || colon > at) return std::string(url);
    std::string masked(url.substr(0, colon + 1));
    masked += "***";
    masked.append(url.substr(at));
    return masked;
}

}  // namespace

std::string XmlElementText(std::string_view text, std::string_view tag) {
    std::string open = "<";
    open += tag;
    const std::size_t start = text.find(open);
    if (start == kNpos) return {};
    const std::size_t gt = text.find('>', start);
    if (gt == kNpos) return {};
    const std::size_t content_start = gt + 1;
    std::string close = "</";
    close += tag;
    close += ">";
    const std::size_t end = text.find(close, content_start);
    if (end == kNpos) return {};
    std::string_view content = text.substr(content_start, end - content_start);

    if (content.size() > 8) {
        const std::size_t cdata = content.find("<![CDATA[");
        const std::size_t last = content.rfind("]]>");
        if (cdata != kNpos && last != kNpos && last >= cdata + 9)
            content = content.substr(cdata + 9, last - cdata - 9);
    }

    std::string decoded = DecodeAmpersands(content);
    decoded = net::ReplaceAll(decoded, "&lt;", "<");
    decoded = net::ReplaceAll(decoded, "&gt;", ">");
    decoded = net::ReplaceAll(decoded, "&quot;", "\"");
    decoded = net::ReplaceAll(decoded, "&apos;", "'");
    decoded = net::ReplaceAll(decoded, "&nbsp;", " ");
    return DecodeNumericReferences(decoded);
}

std::string EnclosureUrl(std::string_view item) {
    const std::size_t tag = item.find("<enclosure");
    if (tag == kNpos) return {};
    if (const std::size_t dq = item.find("url=\"", tag); dq != kNpos) {
        const std::size_t end = item.find('"', dq + 5);
        if (end == kNpos) return {};
        return std::string(item.substr(dq + 5, end - dq - 5));
    }
    if (const std::size_t sq = item.find("url='", tag); sq != kNpos) {
        const std::size_t end = item.find('\'', sq + 5);
        if (end == kNpos) return {};
        return std::string(item.substr(sq + 5, end - sq - 5));
    }
    return {};
}

std::string HtmlToText(std::string_view html) {
    // 1. <br ...> to a line feed (one pass: a replacement cannot make a new "<br" before it).
    std::string text;
    text.reserve(html.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t at = html.find("<br", pos);
        if (at == kNpos) break;
        const std::size_t gt = html.find('>', at);
        if (gt == kNpos) break;
        text.append(html.substr(pos, at - pos));
        text += '\n';
        pos = gt + 1;
    }
    text.append(html.substr(pos));

    // 2. Paragraph and division ends.
    text = net::ReplaceAll(text, "</p>", "\n\n");
    text = net::ReplaceAll(text, "</div>", "\n");

    // 3. Every other tag; a "<" with no ">" after it ends this step.
    std::string stripped;
    stripped.reserve(text.size());
    pos = 0;
    while (true) {
        const std::size_t at = text.find('<', pos);
        if (at == kNpos) break;
        const std::size_t gt = text.find('>', at);
        if (gt == kNpos) break;
        stripped.append(text, pos, at - pos);
        pos = gt + 1;
    }
    stripped.append(text, pos);

    // 4. Entities.
    text = net::ReplaceAll(stripped, "&nbsp;", " ");
    text = DecodeAmpersands(text);
    text = net::ReplaceAll(text, "&quot;", "\"");
    text = net::ReplaceAll(text, "&apos;", "'");
    text = net::ReplaceAll(text, "&lt;", "<");
    text = net::ReplaceAll(text, "&gt;", ">");
    text = net::ReplaceAll(text, "&#39;", "'");

    // 5. At most two line feeds in a row; 6. CR LF line ends.
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    int run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            if (++run > 2) continue;
            if (out.empty() || out.back() != '\r') out += '\r';
        } else {
            run = 0;
        }
        out += c;
    }
    return out;
}

int ParseDuration(std::string_view text) {
    if (text.find(':') != kNpos) {
        int v[3] = {0, 0, 0};
        if (ScanColonInts(text, v, 3) == 3)
            return ClampToInt(static_cast<long long>(v[0]) * 3600 +
                              static_cast<long long>(v[1]) * 60 + v[2]);
        if (ScanColonInts(text, v, 2) == 2)
            return ClampToInt(static_cast<long long>(v[0]) * 60 + v[1]);
        return 0;
    }
    return net::LeadingInt(text);
}

bool ParseFeedText(std::string_view text, std::string& channel_title,
                   std::vector<PodcastEpisode>& episodes, net::FetchDiagnostics* diagnostics) {
    episodes.clear();
    if (const std::size_t channel = text.find("<channel"); channel != kNpos) {
        const std::size_t channel_end = text.find("</channel>", channel);
        if (channel_end != kNpos) {
            const std::size_t item = text.find("<item", channel);
            if (item != kNpos && item < channel_end)
                channel_title = XmlElementText(text.substr(channel, item - channel), "title");
        }
    }

    int item_tags = 0;
    std::size_t pos = 0;
    while (true) {
        const std::size_t start = text.find("<item", pos);
        if (start == kNpos) break;
        ++item_tags;
        const std::size_t end = text.find("</item>", start);
        if (end == kNpos) break;
        const std::string_view item = text.substr(start, end + 7 - start);
        pos = end;

        PodcastEpisode episode;
        episode.title = XmlElementText(item, "title");
        episode.description = XmlElementText(item, "description");
        episode.pub_date = XmlElementText(item, "pubDate");
        episode.guid = XmlElementText(item, "guid");
        episode.audio_url = EnclosureUrl(item);
        episode.duration_seconds = ParseDuration(XmlElementText(item, "itunes:duration"));
        if (item.size() > 16) {
            if (const std::size_t tag = item.find("<podcast:chapters"); tag != kNpos) {
                if (const std::size_t url = item.find("url=\"", tag); url != kNpos) {
                    const std::size_t close = item.find('"', url + 5);
                    if (close != kNpos)
                        episode.chapters_url = item.substr(url + 5, close - url - 5);
                }
            }
        }
        if (!episode.title.empty() && !episode.audio_url.empty())
            episodes.push_back(std::move(episode));
    }

    if (diagnostics != nullptr) {
        diagnostics->item_tags = item_tags;
        diagnostics->episodes_extracted = static_cast<std::int32_t>(episodes.size());
    }
    return !episodes.empty();
}

bool ParseChaptersText(std::string_view text, std::vector<PodcastChapter>& chapters) {
    chapters.clear();
    if (text.size() <= 9) return false;
    const std::size_t key = text.find("\"chapters\"");
    if (key == kNpos) return false;
    const std::size_t bracket = text.find('[', key);
    if (bracket == kNpos) return false;

    int depth = 0;
    std::size_t object_start = 0;
    for (std::size_t i = bracket + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            if (depth == 0) object_start = i;
            ++depth;
        } else if (c == '}') {
            if (depth == 0) continue;
            if (--depth > 0) continue;
            const std::string_view object = text.substr(object_start, i - object_start + 1);
            PodcastChapter chapter;
            if (const std::size_t start = object.find("\"startTime\""); start != kNpos) {
                if (const std::size_t colon = object.find(':', start); colon != kNpos)
                    chapter.start_seconds = LeadingDouble(object.substr(colon + 1));
            }
            if (const std::size_t title = object.find("\"title\""); title != kNpos) {
                const std::size_t colon = object.find(':', title);
                const std::size_t open = colon == kNpos ? kNpos : object.find('"', colon);
                const std::size_t close =
                    open == kNpos ? kNpos : net::NextUnescapedQuote(object, open + 1);
                if (close != kNpos) chapter.title = object.substr(open + 1, close - open - 1);
            }
            chapters.push_back(std::move(chapter));
        } else if (c == ']' && depth == 0) {
            break;
        }
    }
    return !chapters.empty();
}

std::string FormatFeedReport(std::string_view feed_url, const net::FetchDiagnostics& d) {
    std::string report = "Feed URL:\r\n" + MaskPassword(feed_url) + "\r\n\r\n";
    report += "HTTP status: ";
    report += d.status == 0 ? std::string("(not reached)") : std::to_string(d.status);
    report += "\r\n";
    if (d.error_code != 0) {
        report += "Network error: " + std::to_string(d.error_code);
        if (!d.error_text.empty()) report += " - " + d.error_text;
        report += "\r\n";
    } else if (!d.error_text.empty()) {
        report += "Error: " + d.error_text + "\r\n";
    }
    report += "Bytes received: " + std::to_string(d.bytes_received) + "\r\n";
    report += "<item> tags in XML: " + std::to_string(d.item_tags) + "\r\n";
    report += "Episodes extracted (had audio URL + title): " + std::to_string(d.episodes_extracted);
    if (!d.preview.empty()) {
        report += "\r\n\r\nResponse preview (first 400 chars):\r\n";
        report += d.preview;
    }
    return report;
}

}  // namespace lumen::podcasts
