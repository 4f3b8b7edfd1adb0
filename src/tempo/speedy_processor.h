// The tempo engine for speech: the decode channel is read in blocks, pushed through the speech
// speed-up kit (nonlinear speed-up optional) and played by a user stream whose callback drains
// the processed samples. One plain mutex guards everything; the callback holds it while it
// reads and processes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "tempo/stretch_kit_queue.h"
#include "tempo/tempo_processor.h"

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

class SpeedyProcessor final : public TempoProcessor {
public:
    static constexpr int kReadFrames = 2048;
    static constexpr int kDrainFrames = 4096;

    SpeedyProcessor() = default;
    ~SpeedyProcessor() override;

    uint32_t Create(uint32_t source_handle, float source_rate) override;
    void Release() override;
    void SetTempo(float tempo_percent) override;
    void SetPitch(float semitones) override;
    void SetRate(float rate) override;
    float GetTempo() const override;
    float GetPitch() const override;
    float GetRate() const override;
    bool IsActive() const override;
    int Kind() const override { return kSpeedy; }
    double GetLength() const override;
    double GetPosition() const override;
    void SetPosition(double seconds) override;
    uint32_t GetSourceHandle() const override;

    // The played stream (0 when idle).
    uint32_t OutputHandle() const;

private:
    static uint32_t StreamProc(uint32_t stream, float* buffer, uint32_t bytes, void* user);
    uint32_t Produce(float* buffer, uint32_t bytes);
    void ApplyParameters();
    bool Fill();
    void Drain();
    void FreeOutputStream();

    uint32_t source_ = 0;
    uint32_t output_ = 0;
    speedy::Stream* speedup_ = nullptr;
    float source_rate_ = 44100.0f;
    int32_t channels_ = 2;
    float tempo_ = 0.0f;
    float pitch_ = 0.0f;
    float rate_ = 1.0f;
    bool end_of_source_ = false;
    bool nonlinear_ = false;
    mutable std::mutex lock_;
    std::vector<float> read_buffer_;
    SampleQueue queue_;
    std::vector<float> scratch_;  // one drain read
};

}  // namespace lumen::tempo
