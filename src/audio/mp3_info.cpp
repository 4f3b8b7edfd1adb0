/*
 * Finds the first MPEG audio frame after any ID3v2 tag and reads the Xing, Info or VBRI header
 * that may follow it. ReadMp3Info and ParseMp3Info differ only in where the bytes come from; both
 * pass at most 8192 bytes from the end of the tag to ParseFrames. Only the first valid frame
 * header is examined, and anything not found leaves the Mp3Info defaults.
 */
#include "audio/mp3_info.h"

#include <fstream>
#include <string>
#include <string_view>

namespace lumen::audio {
namespace {

// Returns fewer than `count` bytes at the end of the file, and an empty string when the seek
// fails. clear() comes first so that the eof state from an earlier short read does not make the
// seek fail.
std::string ReadAt(std::ifstream& in, uint64_t offset, size_t count) {
    std::string data(count, '\0');
    in.clear();
    if (!in.seekg(static_cast<std::streamoff>(offset))) return {};
    in.read(data.data(), static_cast<std::streamsize>(count));
    data.resize(static_cast<size_t>(in.gcount()));
    return data;
}

uint32_t Be32(std::string_view d, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(d[at + i]);
    return v;
}

// Samples per frame from a frame header, 0 when the header is not valid.
int SamplesPerFrame(unsigned char b1) {
    const int version = (b1 >> 3) & 3;  // 3 = MPEG-1, 2 = MPEG-2, 0 = MPEG-2.5
    const int layer = (b1 >> 1) & 3;    // 3 = I, 2 = II, 1 = III
    // Version value 1 and layer value 0 are reserved, so bytes with them are not a frame header.
    if (version == 1 || layer == 0) return 0;
    if (layer == 3) return 384;
    if (layer == 2) return 1152;
    return version == 3 ? 1152 : 576;
}

uint64_t Id3Size(std::string_view id3) {
    uint64_t size = 0;
    if (id3.size() >= 10 && id3.compare(0, 3, "ID3") == 0) {
        // The size is four 7-bit bytes: bytes 00 00 02 01 give 2 << 7 | 1 = 257, plus the 10-byte
        // header makes 267, or 277 when flag 0x10 adds a footer.
        for (int i = 6; i < 10; ++i) size = size << 7 | (static_cast<unsigned char>(id3[i]) & 0x7F);
        size += 10 + ((id3[5] & 0x10) ? 10 : 0);
    }
    return size;
}

// `data`: the bytes from the first frame on.
Mp3Info ParseFrames(std::string_view data) {
    Mp3Info info;
    for (size_t i = 0; i + 4 < data.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(data[i]);
        const auto b1 = static_cast<unsigned char>(data[i + 1]);
        const int spf = (b0 == 0xFF && (b1 & 0xE0) == 0xE0) ? SamplesPerFrame(b1) : 0;
        if (spf == 0) continue;
        // The first frame: its header, if any, sits right after the side information.
        const std::string_view frame(data.data() + i, std::min<size_t>(400, data.size() - i));
        if (frame.find("VBRI") != std::string_view::npos) info.vbr_header = true;
        size_t tag = frame.find("Xing");
        if (tag != std::string_view::npos) info.vbr_header = true;
        if (tag == std::string_view::npos) tag = frame.find("Info");
        // A tag further in than 40 bytes is not taken as one. Every path through the loop body
        // stops the scan at this first frame.
        if (tag == std::string_view::npos || tag > 40 || tag + 8 > frame.size()) break;
        const uint32_t flags = Be32(frame, tag + 4);
        size_t at = tag + 8;
        if (!(flags & 1) || at + 4 > frame.size()) break;
        const int64_t frames = Be32(frame, at);
        // Skips the optional byte count (flag 2), the 100-byte table (flag 4) and the quality
        // value (flag 8) to reach the encoder string.
        at += 4 + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
        if (at + 24 > frame.size()) break;
        const std::string_view encoder = frame.substr(at, 4);
        if (encoder != "LAME" && encoder != "Lavf" && encoder != "Lavc") break;
        const uint32_t pads = static_cast<uint32_t>(static_cast<unsigned char>(frame[at + 21]))
                                  << 16 |
                              static_cast<unsigned char>(frame[at + 22]) << 8 |
                              static_cast<unsigned char>(frame[at + 23]);
        // The three bytes hold two 12-bit values, the encoder delay and the padding. For example,
        // 1000 frames of 1152 samples with delay 576 and padding 1000 give 1152000 − 1576 =
        // 1150424.
        const int64_t trimmed = frames * spf - (pads >> 12) - (pads & 0xFFF);
        if (trimmed > 0) info.gapless_frames = trimmed;
        break;
    }
    return info;
}

}  // namespace

Mp3Info ReadMp3Info(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const uint64_t start = Id3Size(ReadAt(in, 0, 10));
    return ParseFrames(ReadAt(in, start, 8192));
}

Mp3Info ParseMp3Info(std::string_view head) {
    const uint64_t start = Id3Size(head);
    // A tag that covers the whole head leaves no frame to read.
    if (start >= head.size()) return {};
    return ParseFrames(head.substr(start, 8192));
}

}  // namespace lumen::audio
