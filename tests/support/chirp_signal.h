// A rising tone whose frequency tells the time of the source (200 Hz + 300 Hz per second),
// and the reading of that time back from what was rendered: positions are checked against
// what was heard at a given rendered frame, whatever the stretch in between.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/wav_writer.h"

namespace lumen::testing {

inline constexpr double kChirpStart = 200.0;
inline constexpr double kChirpRate = 300.0;

// Interleaved stereo float frames.
inline std::vector<float> MakeChirp(double seconds, int rate) {
    const int64_t frames = static_cast<int64_t>(seconds * rate);
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    for (int64_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const float v = static_cast<float>(
            0.4 * std::sin(2.0 * M_PI * (kChirpStart * t + kChirpRate * t * t / 2.0)));
        out[2 * i] = out[2 * i + 1] = v;
    }
    return out;
}

// The same as a 16-bit stereo WAV file.
inline void WriteChirpWav(const std::filesystem::path& path, double seconds, int rate) {
    WriteFloatsAsPcm16Wav(path, rate, 2, MakeChirp(seconds, rate));
}

// Power of the first channel of interleaved stereo `mix` at `hz` over [from, from + n),
// Hann-windowed.
inline double ChirpPowerAt(const std::vector<float>& mix, int rate, int64_t from, int n,
                           double hz) {
    double re = 0.0, im = 0.0;
    for (int i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (n - 1));
        const double phase = 2.0 * M_PI * hz * i / rate;
        re += w * mix[2 * (from + i)] * std::cos(phase);
        im -= w * mix[2 * (from + i)] * std::sin(phase);
    }
    return re * re + im * im;
}

// The strongest frequency of the first channel in the `seconds` around frame `at`, searched
// within `low`..`high` Hz (0 when the window does not fit): spectral, so that a stretcher's
// phase changes do not move it as they move zero crossings.
inline double PeakFrequencyAround(const std::vector<float>& mix, int rate, int64_t at,
                                  double seconds, double low, double high) {
    const int n = static_cast<int>(seconds * rate);
    const int64_t from = at - n / 2;
    if (from < 0 || from + n > static_cast<int64_t>(mix.size()) / 2) return 0.0;
    double best = low, best_power = -1.0;
    for (double hz = low; hz <= high; hz += 2.0) {
        const double power = ChirpPowerAt(mix, rate, from, n, hz);
        if (power > best_power) {
            best_power = power;
            best = hz;
        }
    }
    // Narrowed down around the best by golden sections.
    double a = best - 2.0, b = best + 2.0;
    constexpr double kGolden = 0.6180339887;
    for (int i = 0; i < 24; ++i) {
        const double c = b - kGolden * (b - a), d = a + kGolden * (b - a);
        if (ChirpPowerAt(mix, rate, from, n, c) > ChirpPowerAt(mix, rate, from, n, d))
            b = d;
        else
            a = c;
    }
    return (a + b) / 2.0;
}

// Seconds of the source heard around rendered frame `at`, looked for within 0.2 s of `guess`;
// `speed` is the playback rate, which moves every frequency with it. A negative number when
// the window does not fit, or when the sound there is below half the tone's level: a
// stretcher's sound dips for a moment where it lets the phases of a rising tone start afresh,
// and a dip tells no frequency.
inline double ChirpSecondsHeard(const std::vector<float>& mix, int rate, int64_t at,
                                double window_seconds, double guess, double speed = 1.0) {
    const int n = static_cast<int>(window_seconds * rate);
    const int64_t from = at - n / 2;
    if (from < 0 || from + n > static_cast<int64_t>(mix.size()) / 2) return -1.0;
    double power = 0.0;
    for (int64_t i = from; i < from + n; ++i) power += double(mix[2 * i]) * mix[2 * i];
    if (std::sqrt(power / n) < 0.5 * 0.4 / std::sqrt(2.0)) return -1.0;
    const double hz = (kChirpStart + kChirpRate * guess) * speed;
    const double found =
        PeakFrequencyAround(mix, rate, at, window_seconds, hz - 60.0 * speed, hz + 60.0 * speed);
    return found > 0.0 ? (found / speed - kChirpStart) / kChirpRate : -1.0;
}

}  // namespace lumen::testing
