// Effect types for ChannelSetFx. The library knows only the volume effect; the reverbs, echo,
// equaliser and compressor are registered by the effects code with RegisterFxType.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace lumen::audio {

// One effect instance on one channel. Process runs on the update thread, never concurrently
// with SetParameters/GetParameters of the same instance (the channel serialises them).
class FxUnit {
public:
    virtual ~FxUnit() = default;
    // `params` points to the type's parameter record. False (with the record ignored) when a
    // value is out of range.
    virtual bool SetParameters(const void* params) = 0;
    virtual void GetParameters(void* params) const = 0;
    // In place, `frames` interleaved frames of `channels` floats.
    virtual void Process(float* samples, int64_t frames, int channels) = 0;
    // The stream was repositioned: forget any history.
    virtual void Reset() {}
    // Whether the unit fades in and out when set on or taken off a sounding channel; false for
    // units that only watch the sound (a recording tap), which come and go at once.
    virtual bool Ramped() const { return true; }
};

struct FxContext {
    int sample_rate = 0;
    int channels = 0;
    // A played channel's playback rate in Hz (its sample-rate attribute), which the mixer
    // applies after the chain; null on decode channels. Valid while the unit is on the channel.
    const std::atomic<float>* playback_freq = nullptr;
};

using FxFactory = std::function<std::unique_ptr<FxUnit>(const FxContext&)>;

// Registers (or replaces) the factory of effect type `type`. Any thread.
void RegisterFxType(uint32_t type, FxFactory factory);
// A new effect of `type`, or null when the type is unknown or the factory refuses.
std::unique_ptr<FxUnit> CreateFx(uint32_t type, const FxContext& context);

// Parameter record of the volume effect (kFxVolume): a gain that moves linearly from
// `current` to `target` over `time` seconds.
struct VolumeFxParams {
    float target = 1.0f;
    float current = 1.0f;  // -1 = keep the present gain and ramp from it
    float time = 0.0f;     // seconds
    uint32_t curve = 0;    // 0 = linear ramp (the only one we do; other values are stored)
};

}  // namespace lumen::audio
