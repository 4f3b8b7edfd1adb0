// Tags of a file by kind. The raw structures (ID3v1, ID3v2, APE, RIFF INFO, Vorbis comments of
// FLAC and Ogg) are parsed from the file bytes, every size checked against the file; MP4 and ASF
// metadata come from the demuxer's dictionary.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/tags.h"

namespace lumen::audio {

using TagMap = std::map<TagKind, TagBlock>;
using MetadataList = std::vector<std::pair<std::string, std::string>>;

// ID3v1 (raw 128 bytes), ID3v2 (raw tag), APE ("key=value"), RIFF INFO ("INAM=value") and
// Vorbis comments ("KEY=value", file order) of a FLAC or Ogg file. Kinds absent from the file
// are absent from the map.
TagMap ReadFileTags(const std::filesystem::path& path);
// The same from a whole file's bytes.
TagMap ReadTagsFromBytes(std::string_view bytes);

// The tags found in the first bytes of a file (a network stream's start, as far as it is
// known): ID3v2 when the whole tag is there, RIFF INFO, and the Vorbis comments of FLAC and Ogg.
TagMap ReadHeadTags(std::string_view head);

// Vorbis comments from the demuxer's dictionary, when the raw ones could not be read: its
// names in capitals, with the Vorbis names of the few fields it renames.
TagBlock VorbisTagsFromMetadata(const MetadataList& metadata);

// An ID3v2.4 tag (UTF-8 text frames) made of the demuxer's dictionary: title, artist, album,
// date, track, genre and comment. Empty when none of them is there.
std::string Id3v2FromMetadata(const MetadataList& metadata);

// MP4 (iTunes ilst) items as the demuxer names them: "title", "artist", "album", "date",
// "track", "genre", "comment", "album_artist", "composer", "encoder" ... as "key=value";
// the container's own brand and time entries are left out.
TagBlock Mp4TagsFromMetadata(const MetadataList& metadata);

// ASF metadata under ASF's own names: "Title", "Author", "WM/AlbumTitle", "WM/Year",
// "WM/TrackNumber", "WM/Genre", "Description", "WM/AlbumArtist", "WM/Composer", "Copyright";
// other entries keep the demuxer's name.
TagBlock WmaTagsFromMetadata(const MetadataList& metadata);

}  // namespace lumen::audio
