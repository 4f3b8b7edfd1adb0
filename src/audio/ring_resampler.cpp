/*
 * Resamples the first two channels of a FrameRing and adds the result into a stereo output, at a
 * step of input frames per output frame that the glide eases toward. Each pass copies the carried
 * history and the ring's next frames into window_, then interpolates with the shared SincKernel.
 * It then consumes the whole input frames it passed and keeps the last kHistory of them in
 * history_ for the next pass, leaving the fractional position in pos_. A mono ring has width 1, so
 * both output sides read its one channel.
 */
#include "audio/ring_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/sinc_kernel.h"

namespace lumen::audio::detail {

namespace {
constexpr int64_t kHistory = SincKernel::kMaxReach;
}

RingResampler::RingResampler(int channels, int64_t glide_frames)
    : channels_(channels),
      width_(std::min(channels, 2)),
      glide_(glide_frames),
      history_(static_cast<size_t>(kHistory * width_), 0.0f),
      window_(static_cast<size_t>((2 * kHistory + kWindowInput + 4) * width_), 0.0f) {}

void RingResampler::Reset() {
    pos_ = 0;
    glide_.Reset();
    std::fill(history_.begin(), history_.end(), 0.0f);
}

void RingResampler::Gather(const FrameRing& ring, int64_t count, int64_t available) {
    std::memcpy(window_.data(), history_.data(), sizeof(float) * history_.size());
    float* to = window_.data() + kHistory * width_;
    const int64_t copied = std::min(count, available);
    for (int64_t j = 0; j < copied; ++j, to += width_)
        std::memcpy(to, ring.FrameAt(j), sizeof(float) * width_);
    // Frames not yet in the ring are zeros, so the kernel reads silence past them.
    std::fill(to, to + (count - copied) * width_, 0.0f);
}

RingResampler::Result RingResampler::MixInto(FrameRing& ring, float* out, int64_t frames,
                                             double step, float gain, bool ended) {
    Result result;
    const SincKernel& kernel = SincKernel::Instance();
    const double widest = glide_.Widest(step);
    const int reach = SincKernel::Reach(widest);
    const int64_t capacity = static_cast<int64_t>(window_.size()) / width_ - kHistory;
    // Outputs per pass are bounded so that their input, at the widest step the glide may reach,
    // fits in the window. A step of 2 allows about half as many outputs as input frames.
    const int64_t per_pass =
        std::clamp<int64_t>(static_cast<int64_t>((kWindowInput - 2) / widest), 1, kChunkFrames);
    while (result.mixed < frames && !result.starved) {
        const int64_t available = ring.Available();
        const int64_t outputs = std::min(per_pass, frames - result.mixed);
        float* o = out + 2 * result.mixed;
        int64_t made = 0;
        if (step == 1.0 && pos_ == 0.0 && glide_.Settled(step)) {
            // The device's own rate, on a frame: the samples as they are.
            const int64_t n = std::min(outputs, available);
            Gather(ring, n, available);
            const float* in = window_.data() + kHistory * width_;
            for (; made < n; ++made, in += width_) {
                o[2 * made] += in[0] * gain;
                o[2 * made + 1] += in[width_ - 1] * gain;
            }
            if (n > 0) glide_.Next(step);
            // Setting pos_ to n makes the code below consume exactly the frames that were copied.
            pos_ = static_cast<double>(n);
            result.starved = n < outputs;
        } else {
            const int64_t need = std::min(
                capacity,
                static_cast<int64_t>(pos_ + static_cast<double>(outputs - 1) * widest) + reach + 1);
            Gather(ring, need, available);
            float frame[2];
            for (; made < outputs; ++made) {
                const auto i = static_cast<int64_t>(pos_);
                // Past the last frame, or the frames the kernel reaches are not decoded yet.
                if (i >= available || (!ended && i + reach >= available) || i + reach >= need) {
                    result.starved = true;
                    break;
                }
                const double now = glide_.Next(step);
                kernel.Interpolate(window_.data() + (kHistory + i) * width_, width_, width_,
                                   pos_ - static_cast<double>(i), now, frame);
                o[2 * made] += frame[0] * gain;
                o[2 * made + 1] += frame[width_ - 1] * gain;
                pos_ += now;
            }
        }
        result.mixed += made;
        // The whole input frames passed, never more than the ring holds; pos_ keeps only the
        // fraction after them.
        const int64_t used = std::min(static_cast<int64_t>(pos_), available);
        // Window frames used − kHistory through used − 1 become the history that the next pass
        // sees before its first frame.
        std::memcpy(history_.data(), window_.data() + used * width_,
                    sizeof(float) * history_.size());
        ring.Consume(used);
        pos_ -= static_cast<double>(used);
        result.consumed += used;
    }
    return result;
}

}  // namespace lumen::audio::detail
