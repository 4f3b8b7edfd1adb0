// A running sample-rate change of interleaved frames pushed in blocks, at a step (input frames
// per output frame) that may change from block to block: what recordings use to follow the
// playback rate. Frames pass bit for bit while the step is 1 and the position is on a frame;
// otherwise they go through the band-limited kernel.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/sinc_kernel.h"

namespace lumen::audio::detail {

class StreamResampler {
public:
    // `glide_frames`: output frames over which a change of step is spread. Only the first
    // `sound_channels` (all by default) go through the kernel; the channels after them carry
    // values that move in straight lines (positions), which linear interpolation keeps exact at
    // a fraction of the cost.
    StreamResampler(int channels, int64_t glide_frames, int sound_channels = -1);

    // Appends to `out` what `frames` more input frames let out at `step`.
    void Process(const float* in, int64_t frames, double step, std::vector<float>* out);
    // Lets out the frames still held back (the kernel's reach ahead), as if silence followed.
    void Flush(std::vector<float>* out);
    // Back to the start: nothing held, nothing before.
    void Reset();

private:
    void Produce(int64_t end, std::vector<float>* out);

    const int channels_;
    const int sound_channels_;
    double step_ = 1.0;  // the step asked for
    StepGlide glide_;
    std::vector<float> buffer_;  // input frames, from some history before pos_
    double pos_;                 // input frame of the next output frame, in buffer_
    std::vector<float> frame_;
};

}  // namespace lumen::audio::detail
