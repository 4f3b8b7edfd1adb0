/*
 * Pulls asset names and download addresses out of a release API answer by plain text search, not a
 * JSON parser. ReleaseAssets finds the "assets" key and uses ClosingBracket to bound the array and
 * each object in it. It then hands every object to ReadField for the two string fields, so a
 * missing piece gives an empty string or a shorter list rather than an error.
 */
#include "net/release_json.h"

namespace lumen::net {

namespace {
constexpr std::size_t kNone = std::string_view::npos;
}  // namespace

std::size_t ClosingBracket(std::string_view text, std::size_t open, char open_char,
                           char close_char) {
    // Depth counts open_char against close_char from `open`. For "[{[1]}]" from 0, the inner "]"
    // at 4 only brings depth back to 1, and the last one returns 6.
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == open_char) {
            ++depth;
        } else if (text[i] == close_char) {
            if (--depth == 0) return i;
        }
    }
    return kNone;
}

std::string ReadField(std::string_view object, std::string_view key) {
    const std::string quoted = "\"" + std::string(key) + "\"";
    // The key is looked for with its quotes, so "name" does not match inside a longer key such as
    // "username".
    const std::size_t name = object.find(quoted);
    if (name == kNone) return {};
    const std::size_t colon = object.find(':', name + quoted.size());
    if (colon == kNone) return {};
    const std::size_t open = object.find('"', colon + 1);
    if (open == kNone) return {};
    std::size_t close = object.find('"', open + 1);
    while (close != kNone && object[close - 1] == '\\') close = object.find('"', close + 1);
    if (close == kNone) return {};
    return std::string(object.substr(open + 1, close - open - 1));
}

std::vector<ReleaseAsset> ReleaseAssets(std::string_view release) {
    std::vector<ReleaseAsset> list;
    const std::size_t key = release.find("\"assets\"");
    if (key == kNone) return list;
    const std::size_t open = release.find('[', key);
    if (open == kNone) return list;
    std::size_t close = ClosingBracket(release, open, '[', ']');
    if (close == kNone) close = release.size();
    const std::string_view assets = release.substr(open, close - open);
    for (std::size_t start = assets.find('{'); start != kNone;) {
        const std::size_t end = ClosingBracket(assets, start, '{', '}');
        if (end == kNone) break;
        const std::string_view asset = assets.substr(start, end - start + 1);
        // The next search starts after this object's closing brace, so braces nested inside an
        // asset are never taken as new assets.
        start = assets.find('{', end + 1);
        list.push_back({ReadField(asset, "name"), ReadField(asset, "browser_download_url")});
    }
    return list;
}

}  // namespace lumen::net
