// Generated test signals and measurements for the time-stretch tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/sample_source.h"

namespace lumen::tempo::testing {

inline constexpr int kRate = 44100;

// Interleaved speech-like audio: voiced stretches (a gliding voice with harmonics shaped by
// moving formants, so it has steady vowels and transitions) separated by pauses of digital
// silence or low noise. Deterministic.
struct SpeechSignal {
    std::vector<float> samples;  // interleaved
    int channels = 2;
    int64_t frames = 0;
    std::vector<std::pair<int64_t, int64_t>> voiced;  // [start, end) frames of voiced stretches
};
SpeechSignal MakeSpeechLike(double seconds, int channels);

// A sine of `hz` for `seconds`, then `silence_seconds` of zeros, interleaved.
std::vector<float> MakeSine(double hz, double seconds, double silence_seconds, int channels,
                            float amplitude = 0.5f);

// Frequency of the first channel between `from` and `to` frames, from rising zero crossings
// (interpolated between samples).
double EstimateFrequency(const std::vector<float>& interleaved, int channels, int64_t from,
                         int64_t to);

// A "clock": second k of the signal is a sine of 300 + 100 k Hz, so a frequency tells the time.
std::vector<float> MakeClock(int seconds, int channels);

// A seekable source over samples in memory.
std::unique_ptr<audio::SampleSource> MakeMemorySource(std::vector<float> interleaved, int channels,
                                                      int rate = kRate);

// Loudness classes of 10 ms frames of the first channel.
struct Activity {
    int64_t loud_frames = 0;      // audio frames in hops above the threshold
    int64_t quiet_frames = 0;     // the rest
    int64_t last_loud_end = 0;    // audio frame just after the last loud hop
    std::vector<int64_t> onsets;  // audio frame where each loud run starts (runs ≥ 30 ms)
};
Activity MeasureActivity(const std::vector<float>& interleaved, int channels, int64_t frames,
                         float threshold_db = -40.0f);

}  // namespace lumen::tempo::testing
