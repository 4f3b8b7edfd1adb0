// Measurements on rendered sound: the level of one frequency, the strongest frequency near an
// expected one, the worst spurious tone, and the level of clicks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lumen::audio::testing {

// One channel of interleaved frames, `count` frames from `start`.
inline std::vector<double> Channel(const std::vector<float>& interleaved, int channels, int index,
                                   int64_t start, int64_t count) {
    std::vector<double> out(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] =
            interleaved[static_cast<size_t>((start + i) * channels + index)];
    return out;
}

// Level in dB of the component at `hz`, under a Blackman-Harris window (sidelobes below -92 dB).
inline double LevelDb(const std::vector<double>& x, double hz, double rate) {
    const size_t n = x.size();
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n - 1);
        const double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        const double phase = 2 * M_PI * hz * static_cast<double>(i) / rate;
        re += w * x[i] * std::cos(phase);
        im += w * x[i] * std::sin(phase);
    }
    return 20 * std::log10(std::sqrt(re * re + im * im) + 1e-30);
}

// The frequency with the highest level within `span` Hz of `around`, to 0.1 Hz.
inline double PeakFrequency(const std::vector<double>& x, double around, double span, double rate) {
    double best = around, best_level = -1e9;
    for (double step : {span / 50, span / 1000}) {
        const double from = best - 50 * step, to = best + 50 * step;
        for (double f = std::max(from, 1.0); f <= to; f += step) {
            const double level = LevelDb(x, f, rate);
            if (level > best_level) {
                best_level = level;
                best = f;
            }
        }
        if (step < 0.1) break;
    }
    return best;
}

// The highest level in dB between 50 Hz and Nyquist, every 20 Hz, away from the `wanted`
// frequencies (by 300 Hz).
inline double WorstSpuriousDb(const std::vector<double>& x, const std::vector<double>& wanted,
                              double rate) {
    double worst = -1e9;
    for (double f = 50; f < rate / 2; f += 20) {
        bool near = false;
        for (double w : wanted) near = near || std::abs(f - w) < 300;
        if (!near) worst = std::max(worst, LevelDb(x, f, rate));
    }
    return worst;
}

// Peak level in dBFS of what lies above 4 kHz (a 4th-order Butterworth high-pass) from `from`
// to `to`; a tone well below 4 kHz leaves almost nothing there, a click leaves its jump. The
// filter runs from the start of `x`, so `from` should leave it 50 ms to settle.
inline double ClickLevelDbfs(const std::vector<double>& x, double rate, int64_t from, int64_t to) {
    struct Biquad {
        double b0, b1, b2, a1, a2, z1 = 0, z2 = 0;
        double Run(double in) {
            const double out = b0 * in + z1;
            z1 = b1 * in - a1 * out + z2;
            z2 = b2 * in - a2 * out;
            return out;
        }
    };
    auto high_pass = [&](double q) {
        const double w = 2 * M_PI * 4000 / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
        const double a0 = 1 + alpha;
        return Biquad{(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0, -2 * c / a0,
                      (1 - alpha) / a0};
    };
    Biquad first = high_pass(0.5412), second = high_pass(1.3066);
    double peak = 0;
    for (int64_t i = 0; i < static_cast<int64_t>(x.size()) && i < to; ++i) {
        const double y = second.Run(first.Run(x[static_cast<size_t>(i)]));
        if (i >= from) peak = std::max(peak, std::abs(y));
    }
    return 20 * std::log10(peak + 1e-12);
}

}  // namespace lumen::audio::testing
