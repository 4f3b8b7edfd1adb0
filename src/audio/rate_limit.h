// Sound above the highest rate the time-stretch engines take (SoundTouch refuses more than
// 192 kHz) is resampled on the way out of the decoder: DSD, 352.8 kHz and 384 kHz files, and
// headers that merely claim such a rate, then play like any other file.
#pragma once

#include <memory>

#include "audio/sample_source.h"

namespace lumen::audio {

inline constexpr int kMaxSourceRate = 192000;

// `source` itself when its rate is at most kMaxSourceRate; otherwise a source that gives the
// same sound at the rate halved as often as needed (so the family of 44.1 or 48 kHz is kept).
// nullptr with `error` set when the resampler cannot be made.
std::unique_ptr<SampleSource> LimitSourceRate(std::unique_ptr<SampleSource> source, int& error);

}  // namespace lumen::audio
