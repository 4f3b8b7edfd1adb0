// What is open now: the played stream, its decoding source and what the opening learnt.
// Written only by opening, the transport and the video engine; read by many.
#pragma once

#include <cstdint>

namespace lumen::playback {

enum class MediaKind { kNone = 0, kAudio = 1, kVideo = 2 };

struct MediaState {
    uint32_t output_stream = 0;
    uint32_t decoding_source = 0;     // 0 when none, or when the output stream owns it
    uint32_t information_stream = 0;  // the source as opened: tags, chapters, metadata
    float source_rate = 44100.0f;
    int bitrate = 0;  // kbps, 0 = unknown
    uint32_t end_sync = 0;
    uint32_t metadata_sync = 0;
    uint32_t download_sync = 0;
    bool live = false;
    bool opening = false;
    MediaKind kind = MediaKind::kNone;
    bool video_shown = false;
};

MediaState& Media();
void ResetMediaState();

}  // namespace lumen::playback
