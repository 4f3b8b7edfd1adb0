// The SoundTouch engine: a thin layer over our library's tempo stream.
#pragma once

#include "tempo/tempo_processor.h"

namespace lumen::tempo {

class SoundTouchProcessor : public TempoProcessor {
public:
    // The options are used only by Create, so changing them means constructing a new processor.
    explicit SoundTouchProcessor(const SoundTouchOptions& options = {}) : options_(options) {}
    ~SoundTouchProcessor() override;
    uint32_t Create(uint32_t source_handle, float source_rate) override;
    void Release() override;
    void SetTempo(float tempo_percent) override;
    void SetPitch(float semitones) override;
    void SetRate(float rate) override;
    float GetTempo() const override { return tempo_; }
    float GetPitch() const override { return pitch_; }
    float GetRate() const override { return rate_; }
    // Active only between a successful Create and Release.
    bool IsActive() const override { return stream_ != 0; }
    int Kind() const override { return kSoundTouch; }
    double GetLength() const override;
    double GetPosition() const override;
    void SetPosition(double seconds) override;
    uint32_t GetSourceHandle() const override { return source_; }

private:
    SoundTouchOptions options_;
    // The decode channel. It is freed by the tempo stream, never here.
    uint32_t source_ = 0;
    uint32_t stream_ = 0;
    // Stays at 44100 until Create replaces it; SetRate multiplies the rate by it.
    float source_rate_ = 44100.0f;
    float tempo_ = 0.0f;
    float pitch_ = 0.0f;
    float rate_ = 1.0f;
};

}  // namespace lumen::tempo
