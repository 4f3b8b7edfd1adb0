// The volume stage, which always closes the chain: volume² on every sample (nothing at exactly
// 1.0), or, with the legacy volume method, the stream's volume attribute instead. Its owner
// keeps the state below up to date, the legacy switch included.
#pragma once

#include <atomic>
#include <cstdint>

namespace lumen::effects {

// Volume and mute as the volume stage reads them on the audio thread.
struct VolumeState {
    std::atomic<float> volume{1.0f};
    std::atomic<bool> muted{false};
    std::atomic<bool> legacy{false};
};
VolumeState& Volume();

// The legacy volume method: the stream's volume attribute carries volume² (0 while muted).
void ApplyLegacyVolume(uint32_t stream);

// The volume stage itself, for tests: gain² applied in place (nothing at exactly 1.0).
void ApplyVolumeStage(float* samples, uint32_t count);

}  // namespace lumen::effects
