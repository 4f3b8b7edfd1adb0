// Soft tone bursts at known times of the source, and the reading of that time back from what
// was rendered: where a burst's energy lands tells one moment, however coarsely a stretcher
// analyses its sound. A stretcher with a coarse analysis (the cheaper high-quality preset)
// plays a rising tone as neighbouring frequencies beating against each other, so a short
// window of it tells the source time only to some 75 ms; the bursts tell it to a few ms.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <vector>

#include "support/wav_writer.h"

namespace lumen::testing {

// Seconds of the source between burst centres, and the first centre: seeks to whole and half
// seconds fall between two bursts.
inline constexpr double kBurstSpacing = 0.2;
inline constexpr double kBurstFirst = 0.1;
// Hann-shaped 1 kHz bursts of 40 ms: long enough to be analysed as a tone.
inline constexpr double kBurstSeconds = 0.04;
inline constexpr double kBurstHz = 1000.0;

// Interleaved stereo float frames.
inline std::vector<float> MakeBursts(double seconds, int rate) {
    const int64_t frames = static_cast<int64_t>(seconds * rate);
    std::vector<float> out(static_cast<size_t>(frames) * 2, 0.0f);
    const int n = static_cast<int>(kBurstSeconds * rate);
    for (double t = kBurstFirst; t + kBurstSeconds < seconds; t += kBurstSpacing) {
        const int64_t first = std::llround(t * rate) - n / 2;
        for (int i = 0; i < n; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / n);
            const double at = static_cast<double>(first + i) / rate;
            const float v = static_cast<float>(0.5 * w * std::sin(2.0 * M_PI * kBurstHz * at));
            out[2 * (first + i)] = out[2 * (first + i) + 1] = v;
        }
    }
    return out;
}

// The same as a 16-bit stereo WAV file.
inline void WriteBurstsWav(const std::filesystem::path& path, double seconds, int rate) {
    WriteFloatsAsPcm16Wav(path, rate, 2, MakeBursts(seconds, rate));
}

// The energy centre (frames) of the first channel of `mix` within `half` frames of `around`,
// the window moved onto the centre found until it settles; negative when the window does not
// fit within [earliest, latest) or holds no sound.
inline double BurstCentre(const std::vector<float>& mix, double around, int64_t half,
                          int64_t earliest, int64_t latest) {
    latest = std::min(latest, static_cast<int64_t>(mix.size()) / 2);
    double centre = around;
    for (int pass = 0; pass < 4; ++pass) {
        const int64_t from = static_cast<int64_t>(centre) - half;
        const int64_t to = static_cast<int64_t>(centre) + half;
        if (from < std::max<int64_t>(earliest, 0) || to > latest) return -1.0;
        double energy = 0.0, moment = 0.0;
        for (int64_t i = from; i < to; ++i) {
            const double e = double(mix[2 * i]) * mix[2 * i];
            energy += e;
            moment += e * static_cast<double>(i);
        }
        if (energy < 1e-6) return -1.0;
        centre = moment / energy;
    }
    return centre;
}

// Half the width (frames) of the window a burst is looked for in at `speed`: wide enough for a
// burst and a stretcher's smear, narrow enough to hold only one.
inline int64_t BurstHalfWindow(int rate, double speed) {
    return static_cast<int64_t>(std::min(0.4 * kBurstSpacing / speed, 0.1) * rate);
}

// Seconds of the source heard at rendered frame `at`: from where the bursts before and after
// it landed, looked for around where they would be if `guess` were right. `speed` is source
// seconds per rendered second (tempo and playback rate together); only rendered frames from
// `earliest` to before `latest` are used (those between two seeks). Negative when the bursts
// are not both there.
inline double BurstSecondsHeard(const std::vector<float>& mix, int rate, int64_t at, double guess,
                                double speed, int64_t earliest = 0,
                                int64_t latest = std::numeric_limits<int64_t>::max()) {
    const double k = std::floor((guess - kBurstFirst) / kBurstSpacing);
    const double before = kBurstFirst + k * kBurstSpacing;
    const double after = before + kBurstSpacing;
    if (before < 0.0) return -1.0;
    const double frames_per_second = rate / speed;
    const int64_t half = BurstHalfWindow(rate, speed);
    const double from =
        BurstCentre(mix, static_cast<double>(at) - (guess - before) * frames_per_second, half,
                    earliest, latest);
    const double to = BurstCentre(
        mix, static_cast<double>(at) + (after - guess) * frames_per_second, half, earliest, latest);
    if (from < 0.0 || to <= from) return -1.0;
    return before + (static_cast<double>(at) - from) / (to - from) * kBurstSpacing;
}

// Seconds of the source heard at rendered frame `at`, told by the first burst after it that
// lies wholly within [earliest, latest) (after a seek or a switch of device, say): a burst of
// source second t heard (t - guess) / speed after `at` means `guess` was heard at `at`, as it
// would be if the sound went on from there at once. Negative when no such burst is there.
inline double BurstSecondsFrom(const std::vector<float>& mix, int rate, int64_t at, double guess,
                               double speed, int64_t earliest,
                               int64_t latest = std::numeric_limits<int64_t>::max()) {
    const double frames_per_second = rate / speed;
    const int64_t half = BurstHalfWindow(rate, speed);
    double k = std::ceil((guess + kBurstSeconds / 2 - kBurstFirst) / kBurstSpacing);
    for (int tries = 0; tries < 3; ++tries, k += 1.0) {
        const double burst = kBurstFirst + k * kBurstSpacing;
        const double expected = static_cast<double>(at) + (burst - guess) * frames_per_second;
        if (expected - static_cast<double>(half) < static_cast<double>(earliest)) continue;
        const double landed = BurstCentre(mix, expected, half, earliest, latest);
        if (landed < 0.0) return -1.0;
        return burst - (landed - static_cast<double>(at)) / frames_per_second;
    }
    return -1.0;
}

}  // namespace lumen::testing
