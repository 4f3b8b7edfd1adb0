// Factories of the built-in effect types (registered by RegisterEffectTypes) and small helpers
// shared by them. Buffers are sized in the factories, on the caller's thread; Process never
// allocates.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "audio/fx_types.h"

namespace lumen::effects::detail {

std::unique_ptr<audio::FxUnit> MakeFreeverb(const audio::FxContext& context);
std::unique_ptr<audio::FxUnit> MakeDx8Reverb(const audio::FxContext& context);
std::unique_ptr<audio::FxUnit> MakeI3dl2Reverb(const audio::FxContext& context);
std::unique_ptr<audio::FxUnit> MakeEcho(const audio::FxContext& context);
std::unique_ptr<audio::FxUnit> MakeChannelVolume(const audio::FxContext& context);
std::unique_ptr<audio::FxUnit> MakePeakEq(const audio::FxContext& context);
std::unique_ptr<audio::FxUnit> MakeCompressor(const audio::FxContext& context);

inline bool InRange(float value, float low, float high) {
    return std::isfinite(value) && value >= low && value <= high;
}

// Whether `channel` (from 0) is selected by a record's channel field.
inline bool ChannelSelected(int32_t mask, int channel) {
    if (mask == -1) return true;
    return channel < 31 && (static_cast<uint32_t>(mask) & (1u << channel)) != 0;
}

// Coefficient b of the one-pole low-pass y = (1 − b)·x + b·y[-1] (unity at DC) whose gain at
// `hz` is `ratio` (0 < ratio <= 1).
inline double OnePoleForGain(double ratio, double hz, double sample_rate) {
    if (!(ratio < 1.0)) return 0.0;
    ratio = std::max(ratio, 1e-6);
    const double w = std::min(2.0 * M_PI * hz / sample_rate, 0.95 * M_PI);
    const double r2 = ratio * ratio;
    const double a = 1.0 - r2 * std::cos(w);
    const double b = 1.0 - r2;
    return (a - std::sqrt(std::max(0.0, a * a - b * b))) / b;
}

// Keeps recirculating state out of the denormal range, which is very slow on x86.
inline float Undenormal(float value) {
    return std::fabs(value) < 1e-20f ? 0.0f : value;
}

}  // namespace lumen::effects::detail
