// The mixer's reading of one channel's playback ring at the channel's playback rate: frames
// are taken as they are (bit for bit) while the rate matches the device and the read position
// falls on a frame; otherwise each output frame is interpolated by the band-limited kernel.
// Real-time: no locks, no allocation after construction. The frames the kernel needs before
// the read position are kept here, since the ring drops what it hands out.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/ring_buffer.h"
#include "audio/sinc_kernel.h"

namespace lumen::audio::detail {

class RingResampler {
public:
    // `glide_frames`: output frames over which a change of step is spread.
    RingResampler(int channels, int64_t glide_frames);

    struct Result {
        int64_t mixed = 0;     // output frames added
        int64_t consumed = 0;  // ring frames passed (and consumed)
        bool starved = false;  // stopped for want of frames
    };

    // Adds up to `frames` stereo frames, times `gain`, to `out` from `ring` at `step` ring
    // frames per output frame. With `ended` the ring holds the last frames there will be, and
    // silence is assumed after them.
    Result MixInto(FrameRing& ring, float* out, int64_t frames, double step, float gain,
                   bool ended);

    // Forgets the past (a new start, nothing to join up with). Not while mixing.
    void Reset();

private:
    // Copies the history and up to `count` ring frames (zeros past `available`) into window_.
    void Gather(const FrameRing& ring, int64_t count, int64_t available);

    static constexpr int64_t kChunkFrames = 256;  // output frames per pass
    static constexpr int64_t kWindowInput = 4096;

    const int channels_;
    const int width_;             // channels read from the ring (1 or 2)
    StepGlide glide_;
    double pos_ = 0;              // fractional read position past the ring's read index
    std::vector<float> history_;  // the kMaxReach frames before the read index, width_ wide
    std::vector<float> window_;   // history, then ring frames, width_ wide
};

}  // namespace lumen::audio::detail
