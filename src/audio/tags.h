// Tags of a stream, by kind. The numbers are the kinds callers ask for.
#pragma once

#include <string>
#include <vector>

namespace lumen::audio {

enum class TagKind : int {
    kId3 = 0,           // ID3v1: the raw 128-byte block
    kId3v2 = 1,         // ID3v2: the raw tag bytes, header included
    kOgg = 2,           // Vorbis comments (also FLAC and Opus): "key=value" strings
    kHttp = 3,          // HTTP response headers: "name: value" strings
    kIcy = 4,           // ICY headers: "name: value" strings
    kMeta = 5,          // Shoutcast metadata block: "StreamTitle='...';"
    kApe = 6,           // APE tag: "key=value" strings
    kMp4 = 7,           // MP4/iTunes metadata: "key=value" strings
    kWma = 8,           // WMA/ASF metadata: "key=value" strings
    kRiffInfo = 0x100,  // RIFF INFO chunk: "key=value" strings (e.g. "INAM=title")
    // The container's own chapter list (MP4/M4B, Matroska ...): "start=title" strings, the
    // start in seconds with a '.' decimal point, in the container's order.
    kChapters = 0x200,
};

struct TagBlock {
    // For the raw kinds (ID3, ID3v2): the bytes as they are in the file. Empty otherwise.
    std::string raw;
    // For the list kinds: the entries in file order.
    std::vector<std::string> entries;
};

}  // namespace lumen::audio
