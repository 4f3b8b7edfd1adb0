// Reading tag fields out of the tag blocks a stream offers: "key=value" lists, ID3v2 frames,
// the ID3v1 block, HTTP and ICY headers and the Shoutcast stream title.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/tags.h"

namespace lumen::playback {

// The tags of one kind of the channel being asked, or nullopt.
using TagSource = std::function<std::optional<audio::TagBlock>(audio::TagKind)>;

struct Id3v1Tag {
    std::string title, artist, album, year, comment, genre;
    int track = 0;  // ID3v1.1 only; 0 when absent
};

// The 128-byte block; nullopt when it is not an ID3v1 tag.
std::optional<Id3v1Tag> ParseId3v1(const std::string& raw);
// Name of an ID3v1 genre index (0 "Blues" .. 79 "Hard Rock"); empty beyond.
std::string Id3v1GenreName(int index);

// The text of the first frame `frame_id` ("TIT2", "COMM", ...) of an ID3v2 tag, in UTF-8.
std::string Id3v2FrameText(const std::string& raw, const std::string& frame_id);

// The value of the first "key=value" entry whose key is `name` (case-insensitive).
std::optional<std::string> FindKeyValue(const std::vector<std::string>& entries,
                                        const std::string& name);

// A header "name: value" of an HTTP/ICY header list, value without leading blanks.
std::optional<std::string> HeaderValue(const std::vector<std::string>& headers,
                                       const std::string& name);

// The StreamTitle of a Shoutcast metadata block; empty when there is none.
std::string ExtractStreamTitle(const std::string& metadata);

struct ArtistTitle {
    std::string artist;
    std::string title;
};
ArtistTitle SplitStreamTitle(const std::string& stream_title);

// A field ("TITLE", "ARTIST", "ALBUM", "DATE", "YEAR", "TRACKNUMBER", "TRACK", "GENRE",
// "COMMENT", "DESCRIPTION") from the first tag kind that has it.
std::string GetTag(const TagSource& tags, const std::string& name);
// The stream title, as "artist - title" when it splits; empty when the channel has none.
std::string GetStreamTitle(const TagSource& tags);
// "icy-name" from the ICY headers, else from the HTTP headers.
std::string GetStationName(const TagSource& tags);

}  // namespace lumen::playback
