// The two number forms of ID3v2 headers and frames.
#pragma once

#include <cstdint>
#include <string>

namespace lumen::playback {

inline uint32_t BigEndian32(const std::string& raw, size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(raw[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(raw[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(raw[at + 2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(raw[at + 3]));
}

// 28 bits in four bytes of 7 bits each.
inline uint32_t Syncsafe32(const std::string& raw, size_t at) {
    return ((static_cast<uint32_t>(raw[at]) & 0x7F) << 21) |
           ((static_cast<uint32_t>(raw[at + 1]) & 0x7F) << 14) |
           ((static_cast<uint32_t>(raw[at + 2]) & 0x7F) << 7) |
           (static_cast<uint32_t>(raw[at + 3]) & 0x7F);
}

}  // namespace lumen::playback
