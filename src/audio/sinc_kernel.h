// The band-limited interpolation kernel behind every sample-rate change of the library (the
// playback rate in the mixer, recordings at that rate): a Kaiser-windowed sinc, read from a
// table with linear interpolation between its entries. Its stopband begins at the lower of the
// two Nyquist frequencies, so nothing folds back: images and aliases stay below -80 dB.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lumen::audio::detail {

class SincKernel {
public:
    // Zero crossings on each side of the centre, at the kernel's own scale.
    static constexpr int kZeroCrossings = 48;
    // Widest reach on each side, in input frames. Beyond a step of kMaxReach / kZeroCrossings
    // (about 10) the cutoff is raised so that the reach stays within this.
    static constexpr int kMaxReach = 512;

    static const SincKernel& Instance();

    // Input frames the kernel reaches on each side of an output frame, at `step` input frames
    // per output frame.
    static int Reach(double step);

    // One output frame at `frac` (0 <= frac < 1) input frames past `at`, which points at
    // interleaved input frames of `stride` floats; reads Reach(step) - 1 frames before `at` and
    // Reach(step) frames after it. Writes the first `channels` channels to `out`.
    void Interpolate(const float* at, int stride, int channels, double frac, double step,
                     float* out) const;

private:
    SincKernel();

    static constexpr int kResolution = 256;  // table entries per zero crossing
    std::vector<float> table_;               // h(u) for u = k / kResolution, zero-padded
};

// A step (input frames per output frame) that moves to a new value along a short linear glide
// instead of at once: a sudden change of pitch is heard as a click on steady tones.
class StepGlide {
public:
    explicit StepGlide(int64_t frames) : frames_(frames) {}

    // The step of the next output frame, on the way to `wanted`.
    double Next(double wanted);
    // The largest step the next output frames can take on the way to `wanted`.
    double Widest(double wanted) const {
        return current_ < 0 ? wanted : std::max(current_, wanted);
    }
    // At `wanted` with no glide under way (or nothing yet, which jumps straight there).
    bool Settled(double wanted) const { return current_ < 0 || (current_ == wanted && left_ == 0); }
    void Reset() {
        current_ = -1;
        left_ = 0;
    }

private:
    int64_t frames_;
    double current_ = -1;  // before the first frame
    double from_ = 0;
    double target_ = 0;
    int64_t left_ = 0;
};

}  // namespace lumen::audio::detail
