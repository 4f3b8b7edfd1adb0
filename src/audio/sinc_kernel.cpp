#include "audio/sinc_kernel.h"

#include <algorithm>
#include <cmath>

namespace lumen::audio::detail {

namespace {

// Cutoff (half amplitude) as a fraction of the lower Nyquist frequency, and the Kaiser window's
// beta: together they put the stopband edge at that Nyquist frequency, about 90 dB down, with
// the passband flat to about 88 % of it.
constexpr double kCutoff = 0.94;
constexpr double kBeta = 8.96;

// Modified Bessel function of the first kind, order 0 (its series converges fast here).
double BesselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    const double quarter = x * x / 4.0;
    for (int k = 1; k < 64; ++k) {
        term *= quarter / (static_cast<double>(k) * k);
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

// Scale of the kernel against input frames (1 when the output rate is the higher one).
double ScaleFor(double step) {
    const double scale = step > 1.0 ? 1.0 / step : 1.0;
    return std::max(scale,
                    static_cast<double>(SincKernel::kZeroCrossings) / (SincKernel::kMaxReach - 1));
}

}  // namespace

const SincKernel& SincKernel::Instance() {
    static const SincKernel kKernel;
    return kKernel;
}

SincKernel::SincKernel() {
    const int entries = kZeroCrossings * kResolution;
    table_.assign(static_cast<size_t>(entries) + 2, 0.0f);  // zeros past the end
    const double norm = BesselI0(kBeta);
    for (int k = 0; k < entries; ++k) {
        const double u = static_cast<double>(k) / kResolution;
        const double x = M_PI * kCutoff * u;
        const double sinc = k == 0 ? 1.0 : std::sin(x) / x;
        const double r = u / kZeroCrossings;
        const double window = BesselI0(kBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
        table_[static_cast<size_t>(k)] = static_cast<float>(sinc * window);
    }
}

int SincKernel::Reach(double step) {
    return std::min(kMaxReach,
                    static_cast<int>(std::ceil(kZeroCrossings / ScaleFor(step) - 1e-9)) + 1);
}

void SincKernel::Interpolate(const float* at, int stride, int channels, double frac, double step,
                             float* out) const {
    const int reach = Reach(step);
    const double scale = ScaleFor(step) * kResolution;
    const double limit = static_cast<double>(kZeroCrossings) * kResolution;
    // Weights of the taps at input frames 1 - reach .. reach, relative to `at`.
    float weights[2 * kMaxReach];
    double sum = 0;
    for (int n = 1 - reach; n <= reach; ++n) {
        const double x = std::abs(static_cast<double>(n) - frac) * scale;
        float w = 0;
        if (x < limit) {
            const auto k = static_cast<size_t>(x);
            const double t = x - static_cast<double>(k);
            w = static_cast<float>(table_[k] + t * (table_[k + 1] - table_[k]));
        }
        weights[n + reach - 1] = w;
        sum += w;
    }
    // Dividing by the sum of the weights makes a constant signal come out exactly.
    const double gain = sum != 0 ? 1.0 / sum : 0.0;
    const float* first = at - static_cast<int64_t>(reach - 1) * stride;
    const int taps = 2 * reach;
    for (int c = 0; c < channels; ++c) {
        double acc = 0;
        const float* sample = first + c;
        for (int n = 0; n < taps; ++n, sample += stride) acc += weights[n] * *sample;
        out[c] = static_cast<float>(acc * gain);
    }
}

double StepGlide::Next(double wanted) {
    if (current_ < 0 || frames_ <= 0) {
        current_ = target_ = wanted;
        return current_;
    }
    if (wanted != target_ || (left_ == 0 && current_ != wanted)) {
        from_ = current_;
        target_ = wanted;
        left_ = frames_;
    }
    if (left_ > 0) {
        --left_;
        current_ = target_ + (from_ - target_) * static_cast<double>(left_) / frames_;
    }
    return current_;
}

}  // namespace lumen::audio::detail
