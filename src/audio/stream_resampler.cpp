/*
 * Resamples a running stream by keeping its input frames in one growing buffer that starts with
 * kHistory frames of silence, so the kernel can reach back before the first frame. Process appends
 * a block, and Produce emits every output frame whose kernel reach is already buffered. Flush pads
 * zeros to let out the rest. pos_ indexes this buffer, and spent input is erased in large steps
 * with pos_ shifted to match.
 */
#include "audio/stream_resampler.h"

#include <algorithm>
#include <cmath>

#include "audio/sinc_kernel.h"

namespace lumen::audio::detail {

namespace {
constexpr int64_t kHistory = SincKernel::kMaxReach;
constexpr int64_t kTrimAt = 16384;  // frames of spent input dropped at a time
}  // namespace

StreamResampler::StreamResampler(int channels, int64_t glide_frames, int sound_channels)
    : channels_(channels),
      sound_channels_(sound_channels < 0 ? channels : std::min(sound_channels, channels)),
      glide_(glide_frames),
      buffer_(static_cast<size_t>(kHistory * channels), 0.0f),
      pos_(static_cast<double>(kHistory)),
      frame_(static_cast<size_t>(channels)) {}

void StreamResampler::Reset() {
    buffer_.assign(static_cast<size_t>(kHistory * channels_), 0.0f);
    pos_ = static_cast<double>(kHistory);
    glide_.Reset();
}

void StreamResampler::Produce(int64_t end, std::vector<float>* out) {
    const int64_t buffered = static_cast<int64_t>(buffer_.size()) / channels_;
    // Reach follows the widest step a glide may take, so a step that rises during this call never
    // reads past the buffer.
    const int reach = SincKernel::Reach(glide_.Widest(step_));
    for (;;) {
        const auto i = static_cast<int64_t>(pos_);
        if (i >= end) break;
        if (step_ == 1.0 && pos_ == static_cast<double>(i) && glide_.Settled(step_)) {
            // The frames pass as they are, all the way to `end` at once.
            const float* in = buffer_.data() + i * channels_;
            const float* stop = buffer_.data() + end * channels_;
            out->insert(out->end(), in, stop);
            glide_.Next(step_);
            pos_ = static_cast<double>(end);
            continue;
        }
        // Interpolate reads up to `reach` frames after `i`, so this output frame waits until they
        // are buffered.
        if (i + reach >= buffered) break;
        const double now = glide_.Next(step_);
        const float* at = buffer_.data() + i * channels_;
        const double frac = pos_ - static_cast<double>(i);
        SincKernel::Instance().Interpolate(at, channels_, sound_channels_, frac, now,
                                           frame_.data());
        for (int c = sound_channels_; c < channels_; ++c)
            frame_[c] = static_cast<float>(at[c] + frac * (at[channels_ + c] - at[c]));
        out->insert(out->end(), frame_.begin(), frame_.end());
        pos_ += now;
    }
    // Keep what the kernel may still reach back to.
    const int64_t spent = static_cast<int64_t>(pos_) - kHistory;
    // Erasing only once 16384 frames are spent keeps the costly front erase rare, and kHistory
    // frames always stay before pos_.
    if (spent >= kTrimAt) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + spent * channels_);
        pos_ -= static_cast<double>(spent);
    }
}

void StreamResampler::Process(const float* in, int64_t frames, double step,
                              std::vector<float>* out) {
    step_ = step;
    buffer_.insert(buffer_.end(), in, in + frames * channels_);
    Produce(static_cast<int64_t>(buffer_.size()) / channels_, out);
}

void StreamResampler::Flush(std::vector<float>* out) {
    const int64_t end = static_cast<int64_t>(buffer_.size()) / channels_;
    // Zero padding of kMaxReach + 1 frames gives every position before `end` its full reach ahead,
    // as silence.
    buffer_.resize(buffer_.size() + static_cast<size_t>((SincKernel::kMaxReach + 1) * channels_),
                   0.0f);
    Produce(end, out);
    buffer_.resize(static_cast<size_t>(end * channels_));
}

}  // namespace lumen::audio::detail
