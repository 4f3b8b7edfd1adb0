// The tempo engine for speech: the decode channel is read in blocks, pushed through the speech
// speed-up kit (nonlinear speed-up optional) and played by a user stream whose callback drains
// the processed samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tempo/stretch_engine.h"

namespace lumen::tempo {

namespace speedy {
struct Stream;
}

// speed = (tempo + 100) / 100 × rate, limited to 0.1..6.
inline float SpeedySpeed(float tempo_percent, float rate) {
    return std::clamp((tempo_percent + 100.0f) / 100.0f * rate, 0.1f, 6.0f);
}
// 2 ^ (semitones / 12).
inline float SpeedyPitchFactor(float semitones) {
    return static_cast<float>(std::pow(2.0, static_cast<double>(semitones) / 12.0));
}

class SpeedyProcessor final : public StretchEngine {
public:
    static constexpr int kReadFrames = 2048;
    static constexpr int kDrainFrames = 4096;

    explicit SpeedyProcessor(const SpeedyOptions& options = {}) : options_(options) {}
    ~SpeedyProcessor() override;

    int Kind() const override { return kSpeedy; }

private:
    bool StartLocked() override;
    void StopLocked() override;
    void ParametersChangedLocked(Changed what) override;
    void RestartLocked() override;
    bool FillLocked() override;
    EndPolicy EndOfStreamPolicy() const override { return EndPolicy::kFlagOnLastBuffer; }
    // Active while the speed-up stream exists.
    bool IsActiveLocked() const override { return speedup_ != nullptr; }

    bool NewSpeedupStream();
    void ApplyParameters();
    void Drain();

    SpeedyOptions options_;
    speedy::Stream* speedup_ = nullptr;
    std::vector<float> scratch_;  // one drain read
};

}  // namespace lumen::tempo
