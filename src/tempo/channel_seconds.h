// Length and position of a channel in seconds, 0.0 when there is none or it is unknown: what
// every engine reports to the transport.
#pragma once

#include <cstdint>

#include "audio/audio_library.h"

namespace lumen::tempo {

inline double ChannelLengthSeconds(uint32_t channel) {
    if (channel == 0) return 0.0;
    const int64_t bytes = audio::ChannelGetLength(channel, audio::kPosByte);
    return bytes < 0 ? 0.0 : audio::ChannelBytes2Seconds(channel, bytes);
}

inline double ChannelPositionSeconds(uint32_t channel) {
    if (channel == 0) return 0.0;
    const int64_t bytes = audio::ChannelGetPosition(channel, audio::kPosByte);
    return bytes < 0 ? 0.0 : audio::ChannelBytes2Seconds(channel, bytes);
}

}  // namespace lumen::tempo
