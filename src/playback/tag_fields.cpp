/*
 * Extracts readable tag text from the blocks that a TagSource returns for each TagKind: key=value
 * lists, raw ID3v1 and ID3v2 bytes, ICY or HTTP headers, and stream metadata strings. Small
 * decoders turn Latin-1 and UTF-16 bytes into UTF-8 so that every value comes out as UTF-8 text.
 * GetTag tries the sources in a fixed order and returns the first non-empty answer. GetStreamTitle
 * and GetStationName read only the stream metadata and the station headers. All parsing checks
 * lengths against the given buffer, and a missing or malformed part yields an empty string or
 * nullopt.
 */
#include "playback/tag_fields.h"

#include "playback/id3_bytes.h"

#include <array>
#include <cstdint>

#include "base/ascii_text.h"

namespace lumen::playback {

namespace {

using audio::TagBlock;
using audio::TagKind;

// Standard UTF-8 encoding: 1 byte below 0x80, 2 below 0x800, 3 below 0x10000, otherwise 4; for
// example U+00E9 gives C3 A9.
void AppendUtf8(std::string& out, uint32_t code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

// Each Latin-1 byte is its own code point; a NUL ends the text.
std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 0) break;
        AppendUtf8(out, c);
    }
    return out;
}

std::string Utf16ToUtf8(std::string_view bytes, bool big_endian) {
    std::string out;
    // Walks whole 16-bit units; a trailing odd byte is ignored. A zero unit ends the text.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto unit_at = [&](size_t at) {
            uint8_t a = static_cast<uint8_t>(bytes[at]);
            uint8_t b = static_cast<uint8_t>(bytes[at + 1]);
            return static_cast<uint16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
        };
        uint32_t unit = unit_at(i);
        if (unit == 0) break;
        // `i + 3 < size` ensures a whole second unit exists before it is read as the low half.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            uint32_t low = unit_at(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Pair D83D DE00: (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A high surrogate without a valid low half, or a stray low half, becomes U+FFFD rather
        // than an invalid code point.
        if (unit >= 0xD800 && unit <= 0xDFFF) unit = 0xFFFD;  // lone surrogate
        AppendUtf8(out, unit);
    }
    return out;
}

// Cuts at the first NUL, then drops trailing spaces, since ID3v1 fields are fixed width and
// padded.
std::string TrimField(std::string_view field) {
    size_t end = field.find('\0');
    std::string text(field.substr(0, end));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

// Text of an ID3v2 text frame body: encoding byte, then text up to its first NUL character.
std::string DecodeFrameText(std::string_view body) {
    if (body.empty()) return {};
    // ID3v2 encodings: 0 Latin-1, 1 UTF-16 with byte-order mark, 2 UTF-16 big-endian, 3 UTF-8;
    // other values give empty text.
    const uint8_t encoding = static_cast<uint8_t>(body[0]);
    std::string_view text = body.substr(1);
    std::string decoded;
    switch (encoding) {
        case 0:
            decoded = Latin1ToUtf8(text);
            break;
        case 1: {
            // Only FE FF means big-endian; FF FE or no mark at all is read as little-endian.
            bool big_endian = text.size() >= 2 && static_cast<uint8_t>(text[0]) == 0xFE &&
                              static_cast<uint8_t>(text[1]) == 0xFF;
            bool has_mark =
                text.size() >= 2 &&
                ((static_cast<uint8_t>(text[0]) == 0xFE && static_cast<uint8_t>(text[1]) == 0xFF) ||
                 (static_cast<uint8_t>(text[0]) == 0xFF && static_cast<uint8_t>(text[1]) == 0xFE));
            decoded = Utf16ToUtf8(has_mark ? text.substr(2) : text, big_endian);
            break;
        }
        // Encoding 2 has no byte-order mark and is always big-endian.
        case 2:
            decoded = Utf16ToUtf8(text, true);
            break;
        case 3:
            // UTF-8 needs no conversion, only the cut at the first NUL.
            decoded = std::string(text.substr(0, text.find('\0')));
            break;
        default:
            return {};
    }
    return decoded;
}

// A comment frame: encoding, a 3-letter language, a description ended by a NUL character of
// the encoding, then the text.
std::string DecodeCommentFrame(std::string_view body) {
    // Four bytes: the encoding plus the three-letter language, both needed before the description
    // starts.
    if (body.size() < 4) return {};
    const uint8_t encoding = static_cast<uint8_t>(body[0]);
    std::string_view rest = body.substr(4);
    const bool wide = encoding == 1 || encoding == 2;
    size_t text_start = std::string_view::npos;
    if (wide) {
        // For UTF-16 the terminator is a 00 00 pair on an even offset, so a zero high or low byte
        // inside a character does not end the description.
        for (size_t i = 0; i + 1 < rest.size(); i += 2)
            if (rest[i] == 0 && rest[i + 1] == 0) {
                text_start = i + 2;
                break;
            }
    } else {
        size_t nul = rest.find('\0');
        if (nul != std::string_view::npos) text_start = nul + 1;
    }
    // No terminator means no text part, and the frame gives nothing.
    if (text_start == std::string_view::npos || text_start > rest.size()) return {};
    // The encoding byte is put back in front so the text can go through the same decoder as a text
    // frame.
    std::string body_text(1, static_cast<char>(encoding));
    body_text += rest.substr(text_start);
    return DecodeFrameText(body_text);
}

// An unset TagSource gives no blocks, so every getter returns empty instead of calling an empty
// function.
std::optional<TagBlock> Block(const TagSource& tags, TagKind kind) {
    return tags ? tags(kind) : std::nullopt;
}

}  // namespace

std::optional<Id3v1Tag> ParseId3v1(const std::string& raw) {
    // An ID3v1 tag is exactly 128 bytes starting with "TAG"; anything after the first 128 bytes is
    // not read.
    if (raw.size() < 128 || raw.compare(0, 3, "TAG") != 0) return std::nullopt;
    std::string_view block(raw.data(), 128);
    Id3v1Tag tag;
    // Layout: 3 bytes "TAG", title 30, artist 30, album 30, year 4, comment 30, genre 1.
    tag.title = Latin1ToUtf8(TrimField(block.substr(3, 30)));
    tag.artist = Latin1ToUtf8(TrimField(block.substr(33, 30)));
    tag.album = Latin1ToUtf8(TrimField(block.substr(63, 30)));
    tag.year = Latin1ToUtf8(TrimField(block.substr(93, 4)));
    tag.comment = Latin1ToUtf8(TrimField(block.substr(97, 30)));
    // ID3v1.1: a zero at byte 125 followed by a non-zero byte 126 makes 126 the track number. The
    // comment then ends at that NUL after 28 bytes.
    if (block[125] == 0 && block[126] != 0) tag.track = static_cast<uint8_t>(block[126]);
    tag.genre = Id3v1GenreName(static_cast<uint8_t>(block[127]));
    return tag;
}

std::string Id3v1GenreName(int index) {
    // The ID3v1 genre list indexed by the tag's genre byte; any index outside 0 to 79 gives an
    // empty name.
    static constexpr std::array<const char*, 80> kGenres = {"Blues",
                                                            "Classic Rock",
                                                            "Country",
                                                            "Dance",
                                                            "Disco",
                                                            "Funk",
                                                            "Grunge",
                                                            "Hip-Hop",
                                                            "Jazz",
                                                            "Metal",
                                                            "New Age",
                                                            "Oldies",
                                                            "Other",
                                                            "Pop",
                                                            "R&B",
                                                            "Rap",
                                                            "Reggae",
                                                            "Rock",
                                                            "Techno",
                                                            "Industrial",
                                                            "Alternative",
                                                            "Ska",
                                                            "Death Metal",
                                                            "Pranks",
                                                            "Soundtrack",
                                                            "Euro-Techno",
                                                            "Ambient",
                                                            "Trip-Hop",
                                                            "Vocal",
                                                            "Jazz+Funk",
                                                            "Fusion",
                                                            "Trance",
                                                            "Classical",
                                                            "Instrumental",
                                                            "Acid",
                                                            "House",
                                                            "Game",
                                                            "Sound Clip",
                                                            "Gospel",
                                                            "Noise",
                                                            "AlternRock",
                                                            "Bass",
                                                            "Soul",
                                                            "Punk",
                                                            "Space",
                                                            "Meditative",
                                                            "Instrumental Pop",
                                                            "Instrumental Rock",
                                                            "Ethnic",
                                                            "Gothic",
                                                            "Darkwave",
                                                            "Techno-Industrial",
                                                            "Electronic",
                                                            "Pop-Folk",
                                                            "Eurodance",
                                                            "Dream",
                                                            "Southern Rock",
                                                            "Comedy",
                                                            "Cult",
                                                            "Gangsta",
                                                            "Top 40",
                                                            "Christian Rap",
                                                            "Pop/Funk",
                                                            "Jungle",
                                                            "Native American",
                                                            "Cabaret",
                                                            "New Wave",
                                                            "Psychadelic",
                                                            "Rave",
                                                            "Showtunes",
                                                            "Trailer",
                                                            "Lo-Fi",
                                                            "Tribal",
                                                            "Acid Punk",
                                                            "Acid Jazz",
                                                            "Polka",
                                                            "Retro",
                                                            "Musical",
                                                            "Rock & Roll",
                                                            "Hard Rock"};
    return index >= 0 && index < static_cast<int>(kGenres.size()) ? kGenres[index] : "";
}

std::string Id3v2FrameText(const std::string& raw, const std::string& frame_id) {
    if (raw.size() < 10 || raw.compare(0, 3, "ID3") != 0) return {};
    const int version = static_cast<uint8_t>(raw[3]);
    const uint8_t flags = static_cast<uint8_t>(raw[5]);
    // The header's size is syncsafe and excludes its own 10 bytes; the end is clipped to the bytes
    // actually present.
    const size_t tag_end = std::min(raw.size(), static_cast<size_t>(10) + Syncsafe32(raw, 6));
    size_t pos = 10;
    // Flag 0x40 marks an extended header, which is skipped before the frames start.
    if (flags & 0x40) {
        if (pos + 4 > tag_end) return {};
        pos += 4 + static_cast<size_t>(BigEndian32(raw, pos));
    }
    while (pos + 10 <= tag_end) {
        // A zero byte where a frame ID should be is padding, so the scan stops.
        if (raw[pos] == 0) break;
        const std::string id = raw.substr(pos, 4);
        // Version 4 stores frame sizes as syncsafe integers; earlier versions use plain
        // big-endian.
        const size_t size = version >= 4 ? Syncsafe32(raw, pos + 4) : BigEndian32(raw, pos + 4);
        // A zero size or a frame running past the tag ends the scan rather than reading out of
        // bounds.
        if (size == 0 || pos + 10 + size > tag_end) break;
        if (id == frame_id) {
            std::string_view body(raw.data() + pos + 10, size);
            // Only the first frame with the ID is used; COMM has a language and description before
            // its text.
            return id == "COMM" ? DecodeCommentFrame(body) : DecodeFrameText(body);
        }
        pos += 10 + size;
    }
    return {};
}

std::optional<std::string> FindKeyValue(const std::vector<std::string>& entries,
                                        const std::string& name) {
    // Matches "NAME=value" with the name compared ignoring case, and the first match wins.
    // "TITLE=" gives an empty value, which is still a match.
    for (const std::string& entry : entries)
        if (entry.size() > name.size() && entry[name.size()] == '=' &&
            StartsWithIgnoreCase(entry, name))
            return entry.substr(name.size() + 1);
    return std::nullopt;
}

std::optional<std::string> HeaderValue(const std::vector<std::string>& headers,
                                       const std::string& name) {
    for (const std::string& header : headers) {
        // The header must have a colon right after the name, compared ignoring case.
        if (header.size() <= name.size() || header[name.size()] != ':' ||
            !StartsWithIgnoreCase(header, name))
            continue;
        // Spaces and tabs after the colon are skipped. A header with nothing after the colon is
        // present but empty, unlike nullopt.
        size_t start = header.find_first_not_of(" \t", name.size() + 1);
        if (start == std::string::npos) return std::string();
        size_t end = header.find_first_of("\r\n", start);
        return header.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return std::nullopt;
}

std::string ExtractStreamTitle(const std::string& metadata) {
    // "StreamTitle='" and "StreamTitle=\"" are both 13 characters, hence `at + 13`.
    size_t at = metadata.find("StreamTitle='");
    if (at != std::string::npos) {
        size_t start = at + 13;
        // The quote must be followed by ';' to end the value, so an apostrophe inside the title is
        // kept: "StreamTitle='It's';" gives "It's".
        size_t end = metadata.find("';", start);
        if (end != std::string::npos) return metadata.substr(start, end - start);
        std::string rest = metadata.substr(start);
        // When no "';" follows, everything after the marker is taken, less one closing quote.
        if (!rest.empty() && rest.back() == '\'') rest.pop_back();
        return rest;
    }
    at = metadata.find("StreamTitle=\"");
    if (at != std::string::npos) {
        size_t start = at + 13;
        size_t end = metadata.find('"', start);
        return metadata.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return {};
}

ArtistTitle SplitStreamTitle(const std::string& stream_title) {
    ArtistTitle result;
    auto value_after = [&](const std::string& marker) -> std::optional<std::string> {
        size_t at = stream_title.find(marker);
        if (at == std::string::npos) return std::nullopt;
        size_t start = at + marker.size();
        size_t end = stream_title.find('"', start);
        return stream_title.substr(start,
                                   end == std::string::npos ? std::string::npos : end - start);
    };
    // Three layouts are tried. `Artist - text="Song"` gives artist "Artist" and title "Song";
    // otherwise `title="…"` with an optional `artist="…"`.
    if (size_t at = stream_title.find(" - text=\""); at != std::string::npos) {
        result.artist = stream_title.substr(0, at);
        result.title = *value_after(" - text=\"");
    } else if (auto title = value_after("title=\"")) {
        result.title = *title;
        if (auto artist = value_after("artist=\"")) result.artist = *artist;
    }
    // When neither layout gives text, "A - B" splits at the first " - " into artist A and title B,
    // and text without a dash becomes the whole title.
    if (result.artist.empty() && result.title.empty()) {
        size_t dash = stream_title.find(" - ");
        if (dash == std::string::npos) {
            result.title = stream_title;
        } else {
            result.artist = stream_title.substr(0, dash);
            result.title = stream_title.substr(dash + 3);
        }
    }
    return result;
}

std::string GetTag(const TagSource& tags, const std::string& name) {
    // Key=value blocks are tried first, in this order, so for example an Ogg TITLE wins over any
    // ID3v2 TIT2.
    for (TagKind kind :
         {TagKind::kOgg, TagKind::kApe, TagKind::kMp4, TagKind::kWma, TagKind::kRiffInfo}) {
        if (auto block = Block(tags, kind))
            if (auto value = FindKeyValue(block->entries, name)) return *value;
    }
    // The names here are compared exactly, unlike the case-insensitive key=value search above;
    // other names skip ID3v2 entirely.
    static const std::pair<const char*, const char*> kFrames[] = {
        {"TITLE", "TIT2"}, {"ARTIST", "TPE1"}, {"ALBUM", "TALB"},
        {"YEAR", "TYER"},  {"DATE", "TDRC"},   {"TRACKNUMBER", "TRCK"},
        {"TRACK", "TRCK"}, {"GENRE", "TCON"},  {"COMMENT", "COMM"}};
    for (auto [field, frame] : kFrames) {
        if (name != field) continue;
        if (auto block = Block(tags, TagKind::kId3v2)) {
            std::string value = Id3v2FrameText(block->raw, frame);
            if (!value.empty()) return value;
        }
        break;
    }
    // A stream with ICY headers is answered from them alone: the HTTP block below is then never
    // consulted, even for an empty result.
    if (auto icy = Block(tags, TagKind::kIcy)) {
        if (name == "TITLE" || name == "ARTIST") {
            if (auto meta = Block(tags, TagKind::kMeta)) {
                // The metadata text is the raw string, or the first entry when raw is empty.
                std::string stream_title = ExtractStreamTitle(
                    meta->raw.empty() && !meta->entries.empty() ? meta->entries.front()
                                                                : meta->raw);
                if (!stream_title.empty()) {
                    ArtistTitle split = SplitStreamTitle(stream_title);
                    const std::string& part = name == "TITLE" ? split.title : split.artist;
                    if (!part.empty()) return part;
                }
            }
        }
        // Without a usable stream title, TITLE falls back to the station name.
        if (name == "TITLE") return HeaderValue(icy->entries, "icy-name").value_or("");
        if (name == "GENRE") return HeaderValue(icy->entries, "icy-genre").value_or("");
        return {};
    }
    if (auto http = Block(tags, TagKind::kHttp)) {
        if (name == "TITLE") return HeaderValue(http->entries, "icy-name").value_or("");
        if (name == "GENRE") return HeaderValue(http->entries, "icy-genre").value_or("");
    }
    return {};
}

std::string GetStreamTitle(const TagSource& tags) {
    // Works on stream metadata only; file tags are never read here.
    auto meta = Block(tags, TagKind::kMeta);
    if (!meta) return {};
    std::string stream_title = ExtractStreamTitle(
        meta->raw.empty() && !meta->entries.empty() ? meta->entries.front() : meta->raw);
    if (stream_title.empty()) return {};
    ArtistTitle split = SplitStreamTitle(stream_title);
    // Rebuilt as "artist - title" when both parts exist; when splitting yields only an artist, the
    // unsplit text is returned.
    if (!split.artist.empty() && !split.title.empty()) return split.artist + " - " + split.title;
    if (!split.title.empty()) return split.title;
    return stream_title;
}

std::string GetStationName(const TagSource& tags) {
    // ICY is tried before HTTP; an icy-name that is present but empty is returned as is, without
    // trying HTTP.
    for (TagKind kind : {TagKind::kIcy, TagKind::kHttp})
        if (auto block = Block(tags, kind))
            if (auto name = HeaderValue(block->entries, "icy-name")) return *name;
    return {};
}

}  // namespace lumen::playback
