// A source of decoded sound: interleaved 32-bit float frames at the source's own rate and
// channel count. File decoders, MIDI and network streams implement it; the channel layer turns
// a source into a decode-only stream with a handle.
#pragma once

#include <cstdint>
#include <optional>

#include "audio/tags.h"

namespace lumen::audio {

struct SourceFormat {
    int sample_rate = 0;
    int channels = 0;
    // Resolution of the original samples: 8, 16, 24, 32 bits, 0 when not meaningful
    // (lossy codecs); original_float when the file itself holds floats.
    int original_bits = 0;
    bool original_float = false;
};

class SampleSource {
public:
    virtual ~SampleSource() = default;

    virtual const SourceFormat& Format() const = 0;

    // Decodes up to `frames` frames into `out` (frames × channels floats). Returns the number
    // of frames written: fewer than asked only at the end (0 once the end is reached), or -1
    // on a decoding error that ends the stream. Not called from the real-time thread.
    virtual int64_t Read(float* out, int64_t frames) = 0;

    // Length in frames, -1 when unknown (live streams).
    virtual int64_t LengthFrames() const = 0;
    // Frame index of the next frame Read will return.
    virtual int64_t PositionFrames() const = 0;
    // Moves so that the next Read returns frame `frame` exactly as a straight decode would.
    // False (nothing changed) when the source cannot seek or `frame` is out of range.
    virtual bool SeekFrame(int64_t frame) = 0;

    // Bitrate in kbit/s (average for VBR), 0 when unknown.
    virtual double BitrateKbps() const = 0;
    virtual bool IsVariableBitrate() const = 0;

    // The tags of one kind; nullopt when the source has none of that kind.
    virtual std::optional<TagBlock> Tags(TagKind kind) const = 0;

    // Network sources: true while nothing is ready to read but more will come (the download
    // buffer ran dry). A short Read is then not the end. Any thread.
    virtual bool Stalled() const { return false; }
};

}  // namespace lumen::audio
