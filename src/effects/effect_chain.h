// The chain of effects attached to every played stream: reverb, echo, equaliser, compressor,
// stereo width, centre cancel (convolution and 3D audio join later), and the volume stage,
// which always closes it.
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

// Effect indexes (the "group" of the parameter table).
enum EffectIndex : int {
    kReverb = 0,
    kEcho = 1,
    kEqualizer = 2,
    kCompressor = 3,
    kStereoWidth = 4,
    kCenterCancel = 5,
    kConvolution = 6,
    kSpatialAudio = 7,
};
inline constexpr int kEffectIndexCount = 8;

// Reverb algorithms: 0 off, 1 Freeverb, 2 DX8, 3 I3DL2.
inline constexpr int kReverbAlgorithmCount = 4;

// Attaches every switched-on effect that is not attached yet to `stream` (the current played
// stream), then the volume stage. A different stream than last time starts a fresh chain.
void ApplyEffectChain(uint32_t stream);
// Removes every effect and DSP of the chain (the volume stage too) from its stream.
void RemoveAllEffects();
// The legacy volume method: the stream's volume attribute carries volume² (0 while muted).
void ApplyLegacyVolume(uint32_t stream);

// Switches effect 0..7 on or off, attaching it to or removing it from the current stream.
void SetEffectEnabled(int index, bool on);
bool IsEffectEnabled(int index);
// 0..3; other values do nothing.
void SetReverbAlgorithm(int algorithm);
int ReverbAlgorithm();
// Commands 244..249 (index 0..5), 252 (6) and 251 (7): switch and announce.
void ToggleEffect(int index);
// Passes a stored value of parameter 4..37 on to its attached effect.
void UpdateEffectParameter(int id, float value);

// The volume stage itself, for tests: gain² applied in place (nothing at exactly 1.0).
void ApplyVolumeStage(float* samples, uint32_t count);

// What is attached now (0 = absent); for tests and diagnostics.
struct EffectChainHandles {
    uint32_t stream = 0;
    uint32_t reverb = 0;
    int reverb_algorithm = 0;  // of the attached reverb
    uint32_t echo = 0;
    uint32_t preamp = 0;
    uint32_t bass = 0;
    uint32_t mid = 0;
    uint32_t treble = 0;
    uint32_t compressor = 0;
    uint32_t stereo_width = 0;
    uint32_t center_cancel = 0;
    uint32_t convolution = 0;
    uint32_t spatial = 0;
    uint32_t volume = 0;
};
const EffectChainHandles& ChainHandles();

}  // namespace lumen::effects
