/*
 * Reads and writes OPML subscription lists by substring scanning rather than XML parsing.
 * ScanOpmlFeeds walks each "<outline" element up to its first ">", pulls the feed URL and title
 * out with OpmlAttribute, and decodes entities in the URL only. OpmlDocument goes the other way: a
 * fixed head, then one self-closed outline per subscription, with both values passed through
 * OpmlEscape.
 */
#include "podcasts/opml.h"

#include <utility>

namespace lumen::podcasts {
namespace {

constexpr std::size_t kNpos = std::string_view::npos;

// name="value", or name='value' when the double-quoted form is absent. Raw.
std::string OpmlAttribute(std::string_view element, std::string_view name) {
    // The double-quoted form is tried first; if it is present but never closed, the result is
    // empty and the apostrophe form is not tried.
    for (const char quote : {'"', '\''}) {
        std::string pattern(name);
        pattern += '=';
        pattern += quote;
        const std::size_t at = element.find(pattern);
        if (at == kNpos) continue;
        const std::size_t start = at + pattern.size();
        const std::size_t end = element.find(quote, start);
        if (end == kNpos) return {};
        return std::string(element.substr(start, end - start));
    }
    return {};
}

// The five XML entities, once each. Applied to feed URLs only: a query string's "&" must be
// written "&amp;" in the file, and a URL taken raw would no longer fetch the feed.
std::string DecodeXmlEntities(std::string_view text) {
    // A match moves past the whole entity, so "&amp;lt;" decodes to "&lt;" and not to "<"; an
    // entity not in this table, such as "&#38;", is copied unchanged.
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [entity, c] : kEntities) {
                if (text.substr(i, entity.size()) == entity) {
                    out += c;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += text[i++];
    }
    return out;
}

}  // namespace

std::vector<OpmlFeed> ScanOpmlFeeds(std::string_view text) {
    std::vector<OpmlFeed> feeds;
    std::size_t pos = 0;
    while (true) {
        const std::size_t start = text.find("<outline", pos);
        if (start == kNpos) break;
        const std::size_t end = text.find('>', start);
        if (end == kNpos) break;
        const std::string_view element = text.substr(start, end - start + 1);
        // The next search starts at this element's closing ">", so each outline is visited once.
        pos = end;
        OpmlFeed feed;
        feed.url = OpmlAttribute(element, "xmlUrl");
        // Only these two exact spellings are recognised.
        if (feed.url.empty()) feed.url = OpmlAttribute(element, "xmlurl");
        if (feed.url.empty()) continue;  // folders and other outlines
        feed.url = DecodeXmlEntities(feed.url);
        // The title stays raw, so "&amp;" in a name is kept as written.
        feed.title = OpmlAttribute(element, "text");
        if (feed.title.empty()) feed.title = OpmlAttribute(element, "title");
        feeds.push_back(std::move(feed));
    }
    return feeds;
}

std::string OpmlEscape(std::string_view text, bool keep_apostrophe) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                // Values are written inside double quotes, so an apostrophe is legal either way;
                // feed URLs keep theirs unchanged.
                if (keep_apostrophe) {
                    out += c;
                } else {
                    out += "&apos;";
                }
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string OpmlDocument(const std::vector<OpmlSubscription>& subscriptions) {
    std::string doc = "\xEF\xBB\xBF";
    doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    doc += "<opml version=\"2.0\">\n";
    doc += "  <head>\n";
    doc += "    <title>Lumenplayer Podcast Subscriptions</title>\n";
    doc += "  </head>\n";
    doc += "  <body>\n";
    // Each subscription gives one line: a name "A & B" becomes text="A &amp; B". An empty list
    // still writes the head and an empty body.
    for (const OpmlSubscription& s : subscriptions) {
        doc += "    <outline type=\"rss\" text=\"" + OpmlEscape(s.name, false) + "\" xmlUrl=\"" +
               OpmlEscape(s.feed_url, true) + "\"/>\n";
    }
    doc += "  </body>\n";
    doc += "</opml>\n";
    return doc;
}

}  // namespace lumen::podcasts
