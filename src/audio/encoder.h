// What the encoders write into: a file of one format, fed interleaved float frames from the
// encoder's own thread.
#pragma once

#include <cstdint>

namespace lumen::audio {

class EncoderSink {
public:
    virtual ~EncoderSink() = default;
    // Appends `count` interleaved float frames. False after a write or encoding failure.
    virtual bool Write(const float* frames, int64_t count) = 0;
    // Completes the file (trailer, sizes in the header) and closes it. Called once.
    virtual bool Finish() = 0;
};

}  // namespace lumen::audio
