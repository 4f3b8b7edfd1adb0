/*
 * Applies a gain that moves linearly towards a target. SetParameters fixes the starting gain and a
 * per-frame step, Process advances the gain frame by frame and then holds the target, and
 * GetParameters reports the gain and ramp time still left.
 */
#include "audio/volume_fx.h"

#include <cmath>

namespace lumen::audio {

bool VolumeFx::SetParameters(const void* params) {
    VolumeFxParams p = *static_cast<const VolumeFxParams*>(params);
    // A current of -1 keeps the gain now in effect as the ramp's start.
    if (p.target < 0 || p.time < 0 || (p.current < 0 && p.current != -1.0f)) return false;
    if (p.current >= 0) gain_ = p.current;
    params_ = p;
    params_.current = static_cast<float>(gain_);
    ramp_frames_left_ = static_cast<int64_t>(std::llround(p.time * sample_rate_));
    if (ramp_frames_left_ <= 0) {
        gain_ = p.target;
        step_ = 0;
        ramp_frames_left_ = 0;
    } else {
        // Example: 0.5 s at 44100 Hz gives 22050 frames, so a ramp from 1 to 0 steps by -1/22050.
        step_ = (p.target - gain_) / static_cast<double>(ramp_frames_left_);
    }
    return true;
}

void VolumeFx::GetParameters(void* params) const {
    VolumeFxParams p = params_;
    p.current = static_cast<float>(gain_);
    if (ramp_frames_left_ > 0) p.time = static_cast<float>(ramp_frames_left_) / sample_rate_;
    *static_cast<VolumeFxParams*>(params) = p;
}

void VolumeFx::Process(float* samples, int64_t frames, int channels) {
    int64_t i = 0;
    for (; i < frames && ramp_frames_left_ > 0; ++i, --ramp_frames_left_) {
        gain_ += step_;
        for (int c = 0; c < channels; ++c) samples[i * channels + c] *= static_cast<float>(gain_);
    }
    // Setting the target exactly removes the rounding drift that the summed steps leave.
    if (ramp_frames_left_ == 0) gain_ = params_.target;
    if (i == frames || gain_ == 1.0) return;
    const float g = static_cast<float>(gain_);
    for (int64_t s = i * channels; s < frames * channels; ++s) samples[s] *= g;
}

}  // namespace lumen::audio
