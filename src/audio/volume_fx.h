// The volume effect: a gain with a linear ramp towards its target.
#pragma once

#include "audio/fx_types.h"

namespace lumen::audio {

class VolumeFx final : public FxUnit {
public:
    explicit VolumeFx(int sample_rate) : sample_rate_(sample_rate) {}

    bool SetParameters(const void* params) override;
    void GetParameters(void* params) const override;
    void Process(float* samples, int64_t frames, int channels) override;

private:
    int sample_rate_;
    VolumeFxParams params_;
    double gain_ = 1.0;
    double step_ = 0.0;  // gain change per frame while ramping
    int64_t ramp_frames_left_ = 0;
};

}  // namespace lumen::audio
