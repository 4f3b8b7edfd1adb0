// The high-quality tempo and pitch engine: the decode channel is read in blocks of 1024 frames
// and each block is stretched by the stretch kit into round(n / speed) frames; a user stream
// plays the result. The stretcher's latency is read away at Create and after every seek (so
// sound follows at once), with what precedes the first frame in the source given first (so it
// does not fade in), and at the end of the source its tail is flushed out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tempo/stretch_engine.h"
#include "tempo/stretch_kit.h"

namespace lumen::tempo {

// speed = (tempo + 100) / 100 × rate in double precision, limited to 0.1..10.
inline double SignalsmithSpeed(float tempo_percent, float rate) {
    return std::clamp((static_cast<double>(tempo_percent) + 100.0) / 100.0 * rate, 0.1, 10.0);
}
// Output frames for `input_frames` at `speed`: whole part of n / speed + 0.5, at least 1.
inline int SignalsmithOutputFrames(int input_frames, double speed) {
    const int frames = static_cast<int>(input_frames / speed + 0.5);
    return frames == 0 ? 1 : frames;
}
// TonalityLimit ÷ source rate when the limit is above 0, else 0.
inline float SignalsmithTonality(int tonality_limit, float source_rate) {
    if (tonality_limit <= 0 || !(source_rate > 0.0f)) return 0.0f;
    return static_cast<float>(tonality_limit) / source_rate;
}
// The Preset setting as used: 0 (default) or 1 (cheaper).
inline int SignalsmithPreset(int preset_setting) {
    return std::clamp(preset_setting, 0, 1);
}

class SignalsmithProcessor final : public StretchEngine {
public:
    static constexpr int kBlockFrames = 1024;

    explicit SignalsmithProcessor(const SignalsmithOptions& options = {}) : options_(options) {}
    ~SignalsmithProcessor() override;

    int Kind() const override { return kSignalsmith; }

    // For tests and diagnostics: the configured kit.
    StretchPresetSizes PresetSizes() const;
    int EngineVersion() const;

private:
    bool StartLocked() override;
    void StopLocked() override;
    void ParametersChangedLocked(Changed what) override;
    void RestartLocked() override;
    bool FillLocked() override;
    EndPolicy EndOfStreamPolicy() const override { return EndPolicy::kEmptyCallAfterLast; }

    void PreRollLocked();
    // Moves the source back by what the stretcher should hear before the first frame (as far
    // as the source allows) and returns the frames it moved.
    int LeadInLocked();
    void Deinterleave(int frames);
    void SizeOutput(int frames);

    SignalsmithOptions options_;
    StretchKit stretcher_;
    std::vector<const float*> input_pointers_;
    std::vector<float*> output_pointers_;
    std::vector<std::vector<float>> input_channels_;
    std::vector<std::vector<float>> output_channels_;
    float tonality_ = 0.0f;  // the argument last given with the transposition
    int lead_in_ = 0;        // source frames read before the first one heard since the start
};

}  // namespace lumen::tempo
