/*
 * Finds audio tags in a file or a byte buffer through FileBytes, whose At returns either exactly
 * the requested bytes or nothing, so each parser checks a size before reading fields. ReadTags
 * runs the ID3 and APE readers first and then ReadLeadingTags, which handles RIFF INFO and the
 * Vorbis comments of FLAC or Ogg found after any ID3v2 tag. ReadHeadTags uses only the
 * start-of-file readers. The *FromMetadata functions turn a demuxer's key/value list into the same
 * TagBlock forms.
 */
#include "audio/tag_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string_view>
#include <system_error>

namespace lumen::audio {
namespace {

// Tags larger than this are not read (cover art aside, real tags are far smaller).
constexpr uint64_t kMaxTagBytes = 16u << 20;

// Reads from one file, or from bytes in memory (the start of a network stream), never past
// the end.
class FileBytes {
public:
    // A size the filesystem cannot report becomes 0, which ReadTags treats as a file with no tags.
    explicit FileBytes(const std::filesystem::path& path) : in_(path, std::ios::binary) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        size_ = ec ? 0 : static_cast<uint64_t>(size);
    }
    explicit FileBytes(std::string_view memory)
        : memory_(memory), in_memory_(true), size_(memory.size()) {}
    uint64_t size() const { return size_; }
    // eof still counts as usable because At clears the stream state before each read; a stream
    // that never opened is in fail state and makes the file unreadable.
    bool ok() const { return in_memory_ || static_cast<bool>(in_) || in_.eof(); }

    // Exactly `count` bytes at `offset`, or an empty string.
    std::string At(uint64_t offset, uint64_t count) {
        // The order matters: offset is known to be at most size_ before size_ - offset is taken,
        // so it cannot wrap. Requests above kMaxTagBytes are refused, so a corrupt length field
        // never allocates more than 16 MiB.
        if (offset > size_ || count > size_ - offset || count > kMaxTagBytes) return {};
        if (in_memory_) return std::string(memory_.substr(offset, count));
        // A previous short read leaves eof or fail set, which would make seekg and read fail;
        // clearing first lets reads resume at any offset.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        std::string data(count, '\0');
        in_.read(data.data(), static_cast<std::streamsize>(count));
        // A short read gives an empty string, never partial data.
        if (static_cast<uint64_t>(in_.gcount()) != count) return {};
        return data;
    }

private:
    std::ifstream in_;
    std::string_view memory_;
    bool in_memory_ = false;
    uint64_t size_ = 0;
};

// Little-endian: the byte at at+3 ends up most significant, so bytes 01 00 00 00 give 1. The
// caller must ensure four bytes exist at `at`.
uint32_t Le32(std::string_view d, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(d[at + i]);
    return v;
}

// Big-endian, 7 bits per byte with the top bit dropped: bytes 00 00 02 01 give 2 << 7 | 1 = 257.
uint32_t Syncsafe(std::string_view d, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 7 | (static_cast<unsigned char>(d[at + i]) & 0x7F);
    return v;
}

// All four bytes must have the top bit clear; a set bit means the header is not a real ID3v2
// header.
bool IsSyncsafe(std::string_view d, size_t at) {
    for (int i = 0; i < 4; ++i) {
        if (static_cast<unsigned char>(d[at + i]) & 0x80) return false;
    }
    return true;
}

// Size of the ID3v2 tag at `offset` (header, body and footer), 0 when there is none.
uint64_t Id3v2Size(FileBytes& file, uint64_t offset) {
    // The 10-byte header holds "ID3", the major and minor version (0xFF is never valid there), a
    // flags byte, then the syncsafe body size.
    const std::string h = file.At(offset, 10);
    if (h.size() != 10 || h.compare(0, 3, "ID3") != 0) return 0;
    if (static_cast<unsigned char>(h[3]) == 0xFF || static_cast<unsigned char>(h[4]) == 0xFF ||
        !IsSyncsafe(h, 6)) {
        return 0;
    }
    // Flag 0x10 marks a 10-byte footer. Example: body size 257 with a footer gives 10 + 257 + 10 =
    // 277.
    const uint64_t total = 10 + uint64_t{Syncsafe(h, 6)} + ((h[5] & 0x10) ? 10 : 0);
    // A tag that would run past the end of the data counts as absent, so ReadHeadTags drops a tag
    // only partly received.
    return total <= file.size() - offset ? total : 0;
}

void ReadId3(FileBytes& file, TagMap& tags) {
    // Only a tag at offset 0 is looked for; its bytes, header included, are kept unparsed.
    if (const uint64_t size = Id3v2Size(file, 0); size > 0) {
        std::string raw = file.At(0, size);
        if (!raw.empty()) tags[TagKind::kId3v2].raw = std::move(raw);
    }
    // ID3v1 is a fixed 128-byte block at the very end that starts with "TAG".
    if (file.size() >= 128) {
        std::string tail = file.At(file.size() - 128, 128);
        if (tail.size() == 128 && tail.compare(0, 3, "TAG") == 0) {
            tags[TagKind::kId3].raw = std::move(tail);
        }
    }
}

// APEv2 (or v1) tag whose footer ends the file or sits just before an ID3v1 tag.
void ReadApe(FileBytes& file, TagMap& tags) {
    // Two candidate ends: the file's end, and 128 bytes earlier where an ID3v1 tag would begin.
    // For a file under 128 bytes the second is 0 and the check below skips it.
    for (const uint64_t end : {file.size(), file.size() - std::min<uint64_t>(file.size(), 128)}) {
        if (end < 32) continue;
        const std::string footer = file.At(end - 32, 32);
        if (footer.size() != 32 || footer.compare(0, 8, "APETAGEX") != 0) continue;
        const uint64_t size = Le32(footer, 12);  // items + footer
        const uint32_t count = Le32(footer, 16);
        // A footer with an impossible size ends the search; the other end is not tried.
        if (size < 32 || size > end) return;
        // The items fill the size - 32 bytes ahead of the footer. Above kMaxTagBytes At gives
        // nothing, and the item loop below does not run.
        const std::string items = file.At(end - size, size - 32);
        TagBlock block;
        size_t at = 0;
        // Each item is a 32-bit value length, 32-bit flags, a NUL-terminated key, then the value.
        // Parsing stops at the stated count, or at the first item whose key or value would run
        // past the data.
        for (uint32_t i = 0; i < count && at + 8 <= items.size(); ++i) {
            const uint32_t length = Le32(items, at);
            const uint32_t flags = Le32(items, at + 4);
            const size_t key_end = items.find('\0', at + 8);
            if (key_end == std::string::npos || length > items.size() - key_end - 1) break;
            const std::string key = items.substr(at + 8, key_end - at - 8);
            const std::string value = items.substr(key_end + 1, length);
            at = key_end + 1 + length;
            // Flag bits 1 and 2 give the item type. Type 1 is binary and is left out, but `at` has
            // already moved past it.
            if (((flags >> 1) & 3) == 1) continue;  // binary item (cover art ...)
            block.entries.push_back(key + "=" + value);
        }
        // Only the first footer found is used: the function returns here even when it held no text
        // items.
        if (!block.entries.empty()) tags[TagKind::kApe] = std::move(block);
        return;
    }
}

// RIFF INFO of a WAV: "LIST" chunks of type "INFO" anywhere among the top-level chunks.
void ReadRiffInfo(FileBytes& file, TagMap& tags) {
    // A WAV starts with "RIFF", a 32-bit size and "WAVE", and its top-level chunks follow from
    // offset 12.
    const std::string riff = file.At(0, 12);
    if (riff.size() != 12 || riff.compare(0, 4, "RIFF") != 0 || riff.compare(8, 4, "WAVE") != 0) {
        return;
    }
    TagBlock block;
    uint64_t at = 12;
    // At most 1000 chunks are walked, which bounds the work on a file made of tiny chunks.
    for (int chunks = 0; chunks < 1000 && at + 8 <= file.size(); ++chunks) {
        const std::string header = file.At(at, 8);
        if (header.size() != 8) break;
        const uint64_t size = Le32(header, 4);
        if (header.compare(0, 4, "LIST") == 0 && size >= 4) {
            // A LIST chunk whose size runs past the end is read only up to the end of the file.
            const std::string list = file.At(at + 8, std::min(size, file.size() - at - 8));
            if (list.compare(0, 4, "INFO") == 0) {
                size_t p = 4;
                // Each INFO subchunk is a 4-byte id, a 32-bit length and a value padded to even
                // length. Example: "INAM", length 5, "Song\0" gives "INAM=Song" and moves p by 8 +
                // 5 + 1 = 14.
                while (p + 8 <= list.size()) {
                    const uint32_t length = Le32(list, p + 4);
                    if (length > list.size() - p - 8) break;
                    std::string value = list.substr(p + 8, length);
                    // Values are NUL-terminated; everything from the first NUL on is dropped.
                    value.erase(std::find(value.begin(), value.end(), '\0'), value.end());
                    block.entries.push_back(list.substr(p, 4) + "=" + value);
                    p += 8 + length + (length & 1);
                }
            }
        }
        // Chunk bodies are padded to even length, so an odd size skips one extra byte.
        at += 8 + size + (size & 1);
    }
    if (!block.entries.empty()) tags[TagKind::kRiffInfo] = std::move(block);
}

// Vendor string, then "KEY=value" strings, all with 32-bit little-endian lengths.
bool ParseVorbisComment(std::string_view body, TagBlock& block) {
    // At least the vendor length and the comment count must be present.
    if (body.size() < 8) return false;
    const uint64_t vendor = Le32(body, 0);
    // The vendor string must leave room for the 4-byte count after it, so the count read below
    // stays in bounds.
    if (vendor > body.size() - 8) return false;
    size_t at = 4 + vendor;
    const uint32_t count = Le32(body, at);
    at += 4;
    // A truncated list keeps the comments read so far and still returns true; only a bad vendor
    // length fails.
    for (uint32_t i = 0; i < count && at + 4 <= body.size(); ++i) {
        const uint32_t length = Le32(body, at);
        if (length > body.size() - at - 4) break;
        block.entries.emplace_back(body.substr(at + 4, length));
        at += 4 + length;
    }
    return true;
}

// FLAC metadata blocks from `offset` (after "fLaC"); type 4 is the Vorbis comment.
void ReadFlacComments(FileBytes& file, uint64_t offset, TagMap& tags) {
    // At most 128 metadata blocks are walked. In each header, bit 7 of the first byte marks the
    // last block, its low 7 bits give the type, and three big-endian bytes give the body length.
    for (int blocks = 0; blocks < 128; ++blocks) {
        const std::string header = file.At(offset, 4);
        if (header.size() != 4) return;
        const uint64_t length = uint64_t{static_cast<unsigned char>(header[1])} << 16 |
                                uint64_t{static_cast<unsigned char>(header[2])} << 8 |
                                static_cast<unsigned char>(header[3]);
        // The first Vorbis comment block ends the walk whether or not it parses.
        if ((header[0] & 0x7F) == 4) {
            TagBlock block;
            if (ParseVorbisComment(file.At(offset + 4, length), block)) {
                tags[TagKind::kOgg] = std::move(block);
            }
            return;
        }
        if (header[0] & 0x80) return;  // last block
        offset += 4 + length;
    }
}

// Calls `take` with each packet of the first logical stream until it returns true.
void ForEachOggPacket(FileBytes& file, const std::function<bool(const std::string&)>& take) {
    // Each page has a 27-byte header ("OggS", serial at offset 14, segment count at 26), a lacing
    // table, then a body whose size is the sum of the lacing values. Scanning stops at
    // kMaxTagBytes, at the first page not starting with "OggS", or at a page cut short.
    uint64_t at = 0;
    std::string packet;
    uint32_t serial = 0;
    bool first = true;
    while (at + 27 <= file.size() && at < kMaxTagBytes) {
        const std::string header = file.At(at, 27);
        if (header.size() != 27 || header.compare(0, 4, "OggS") != 0) return;
        const int segments = static_cast<unsigned char>(header[26]);
        const std::string lacing = file.At(at + 27, segments);
        if (static_cast<int>(lacing.size()) != segments) return;
        uint64_t body = 0;
        for (unsigned char l : lacing) body += l;
        const std::string data = file.At(at + 27 + segments, body);
        if (data.size() != body) return;
        const uint32_t page_serial = Le32(header, 14);
        // The first page's serial picks the stream; pages of other streams multiplexed with it are
        // skipped.
        if (first) serial = page_serial;
        first = false;
        if (page_serial == serial) {
            size_t p = 0;
            for (unsigned char l : lacing) {
                packet.append(data, p, l);
                p += l;
                // A lacing value below 255 ends a packet, while 255 means it continues, if need be
                // on the next page, since `packet` survives across pages. Example: lacing 255,
                // 255, 10 forms one 520-byte packet.
                if (l < 255) {
                    if (take(packet)) return;
                    packet.clear();
                }
            }
        }
        at += 27 + segments + body;
    }
}

void ReadOggComments(FileBytes& file, TagMap& tags) {
    // Packet 0 is the identification header; it only decides whether the stream is FLAC in Ogg.
    int index = 0;
    bool flac = false;
    ForEachOggPacket(file, [&](const std::string& packet) {
        const int i = index++;
        if (i == 0) {
            flac = packet.compare(0, 5,
                                  "\x7F"
                                  "FLAC") == 0;
            return false;
        }
        std::string_view body;
        // In FLAC in Ogg, the packets after the first are metadata blocks with the same 4-byte
        // header as native FLAC, type 4 being the Vorbis comment.
        if (flac && !packet.empty() && (packet[0] & 0x7F) == 4 && packet.size() >= 4) {
            body = std::string_view(packet).substr(4);
        } else if (!flac && packet.compare(0, 7, "\x03vorbis") == 0) {
            body = std::string_view(packet).substr(7);
        } else if (!flac && packet.compare(0, 8, "OpusTags") == 0) {
            body = std::string_view(packet).substr(8);
        } else if (flac && i < 16) {
            return false;  // other FLAC metadata blocks come first
        } else {
            return true;
        }
        TagBlock block;
        if (ParseVorbisComment(body, block)) tags[TagKind::kOgg] = std::move(block);
        return true;
    });
}

// The tags at the start of a file: ID3v2 (ahead of MP3 or FLAC), RIFF INFO, Vorbis comments.
void ReadLeadingTags(FileBytes& file, TagMap& tags) {
    // RIFF INFO is always tried; ReadRiffInfo checks the format itself.
    ReadRiffInfo(file, tags);
    const uint64_t id3 = Id3v2Size(file, 0);
    // The format magic is read right after any ID3v2 tag, so a FLAC file with a leading ID3v2 tag
    // is still recognised.
    const std::string magic = file.At(id3, 4);
    if (magic == "fLaC") ReadFlacComments(file, id3 + 4, tags);
    if (magic == "OggS") ReadOggComments(file, tags);
}

// Writes four 7-bit big-endian bytes, the inverse of Syncsafe: 257 becomes 00 00 02 01. Only
// values below 2^28 fit.
void AppendSyncsafe(std::string& out, uint32_t value) {
    for (int shift = 21; shift >= 0; shift -= 7)
        out.push_back(static_cast<char>((value >> shift) & 0x7F));
}

TagMap ReadTags(FileBytes& file) {
    TagMap tags;
    // An empty or unreadable file gives an empty map.
    if (file.size() == 0 || !file.ok()) return tags;
    ReadId3(file, tags);
    ReadApe(file, tags);
    ReadLeadingTags(file, tags);
    return tags;
}

}  // namespace

TagMap ReadFileTags(const std::filesystem::path& path) {
    FileBytes file(path);
    return ReadTags(file);
}

TagMap ReadTagsFromBytes(std::string_view bytes) {
    FileBytes file(bytes);
    return ReadTags(file);
}

// ID3v1 and APE are not looked for here, because they sit at the end of a file and a stream's head
// has no end.
TagMap ReadHeadTags(std::string_view head) {
    TagMap tags;
    FileBytes bytes(head);
    if (const uint64_t size = Id3v2Size(bytes, 0); size > 0) {
        std::string raw = bytes.At(0, size);
        if (!raw.empty()) tags[TagKind::kId3v2].raw = std::move(raw);
    }
    ReadLeadingTags(bytes, tags);
    return tags;
}

TagBlock VorbisTagsFromMetadata(const MetadataList& metadata) {
    // The demuxer renames a few Vorbis fields to generic names; give them theirs back.
    static const std::pair<std::string_view, std::string_view> kNames[] = {
        {"track", "TRACKNUMBER"},
        {"album_artist", "ALBUMARTIST"},
        {"disc", "DISCNUMBER"},
    };
    TagBlock block;
    // Entries keep the input order, and duplicate keys give duplicate entries.
    for (const auto& [key, value] : metadata) {
        if (key == "encoder" || key == "vendor") continue;  // the container's, not the work's
        std::string name = key;
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const auto& [generic, vorbis] : kNames) {
            // The rename tests the original lowercase key and replaces the capitalised form, so
            // "track" becomes "TRACKNUMBER" while "artist" becomes "ARTIST".
            if (key == generic) name = vorbis;
        }
        block.entries.push_back(name + "=" + value);
    }
    return block;
}

std::string Id3v2FromMetadata(const MetadataList& metadata) {
    static const std::pair<std::string_view, std::string_view> kFrames[] = {
        {"title", "TIT2"}, {"artist", "TPE1"}, {"album", "TALB"},   {"date", "TDRC"},
        {"track", "TRCK"}, {"genre", "TCON"},  {"comment", "COMM"},
    };
    std::string frames;
    for (const auto& [key, value] : metadata) {
        // Frames follow the order of the input list: a key given twice gives two frames, and empty
        // values are skipped.
        for (const auto& [generic, id] : kFrames) {
            if (key != generic || value.empty()) continue;
            // Each frame is a 4-byte id, a syncsafe body size, two zero flag bytes, then the body,
            // which starts with encoding byte 3.
            std::string body(1, '\3');                          // UTF-8
            // A COMM body is the encoding byte, a 3-letter language, a NUL-terminated description
            // (empty here), then the text.
            if (id == "COMM") body += std::string("eng\0", 4);  // language, empty description
            body += value;
            frames += id;
            AppendSyncsafe(frames, static_cast<uint32_t>(body.size()));
            frames += std::string(2, '\0');
            frames += body;
        }
    }
    if (frames.empty()) return {};
    // The header is "ID3", version 4.0, no flags, then the syncsafe size of the frames, which
    // leaves out the 10 header bytes. Example: title "Hi" alone gives a 13-byte frame (10 +
    // "\3Hi") and a tag size of 13.
    std::string tag = std::string("ID3\4\0\0", 6);
    AppendSyncsafe(tag, static_cast<uint32_t>(frames.size()));
    return tag + frames;
}

TagBlock Mp4TagsFromMetadata(const MetadataList& metadata) {
    TagBlock block;
    for (const auto& [key, value] : metadata) {
        // These entries describe the MP4 container, not the recording.
        if (key == "major_brand" || key == "minor_version" || key == "compatible_brands" ||
            key == "creation_time") {
            continue;
        }
        block.entries.push_back(key + "=" + value);
    }
    return block;
}

TagBlock WmaTagsFromMetadata(const MetadataList& metadata) {
    // The demuxer renames ASF attributes to generic names; give them their ASF names back.
    static const std::pair<std::string_view, std::string_view> kNames[] = {
        {"title", "Title"},
        {"artist", "Author"},
        {"album", "WM/AlbumTitle"},
        {"date", "WM/Year"},
        {"track", "WM/TrackNumber"},
        {"genre", "WM/Genre"},
        {"comment", "Description"},
        {"album_artist", "WM/AlbumArtist"},
        {"composer", "WM/Composer"},
        {"copyright", "Copyright"},
        {"encoder", "WM/EncodingSettings"},
    };
    TagBlock block;
    for (const auto& [key, value] : metadata) {
        std::string name = key;
        for (const auto& [generic, asf] : kNames) {
            // Keys not in the table pass through unchanged.
            if (key == generic) name = asf;
        }
        block.entries.push_back(name + "=" + value);
    }
    return block;
}

}  // namespace lumen::audio
