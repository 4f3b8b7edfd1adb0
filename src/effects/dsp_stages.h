// The program's own DSP stages on interleaved stereo float samples: stereo width and centre
// cancel. The chain's callbacks call these with the current parameter values.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace lumen::effects {

// width: 0 = mono, 1 = unchanged, 2 = side signal doubled.
void ApplyStereoWidth(float* stereo, int64_t frames, float width);

// Removes (a > 0, spectrally, one 4096-frame block late) or narrows towards the centre (a < 0,
// in the time domain) what is common to both channels. Buffers are sized once, at creation.
class CenterCancelProcessor {
public:
    static constexpr int kFrameSize = 4096;  // N
    static constexpr int kHop = 1024;        // H

    CenterCancelProcessor();
    // a: -1..1 (Center Cancel / 100). In place.
    void Process(float* stereo, int64_t frames, float a);

private:
    void Analyse();

    float amount_ = 0;
    std::vector<float> window_;
    std::vector<float> in_left_, in_right_;  // analysis buffers, `held_` frames
    int held_ = 0;
    std::vector<float> out_left_, out_right_;  // overlap-add, 2N frames, read cyclically
    int read_ = 0;
    int available_ = 0;
    std::vector<std::complex<float>> spec_left_, spec_right_;
    std::vector<std::complex<float>> twiddles_;
};

}  // namespace lumen::effects
