// Streaming band-limited resampler for the speech speed-up kit's pitch and rate. libsonic
// 0.2.0 gets its own pitch/rate change wrong on stereo streams (a rise comes out as noise
// around the old pitch), so sonic only stretches time and this shifts the result.
#pragma once

#include <vector>

#include "tempo/stretch_kit_queue.h"

namespace lumen::tempo::speedy {

class Resampler {
public:
    explicit Resampler(int channels);

    // `factor` > 1 raises every frequency by it and shortens the audio by it.
    void SetFactor(double factor);
    double Factor() const { return factor_; }

    // Appends the output for `frames` interleaved input frames to `out`.
    void Process(const float* interleaved, int frames, SampleQueue* out);
    // Lets the last input out (as if followed by silence) and starts afresh.
    void Flush(SampleQueue* out);
    void Reset();
    // Input frames taken in whose output has not been made yet.
    double PendingInput() const { return history_frames_ - position_; }

private:
    void Produce(SampleQueue* out);
    void BuildTable();

    static constexpr int kPhases = 256;

    int channels_;
    double factor_ = 1.0;
    int half_taps_ = 8;
    std::vector<float> table_;    // (kPhases + 1) rows of 2 × half_taps_ coefficients
    std::vector<float> history_;  // interleaved input still needed
    int history_frames_ = 0;
    double position_ = 0.0;     // input position of the next output frame, in history frames
    std::vector<float> frame_;  // one output frame
};

}  // namespace lumen::tempo::speedy
