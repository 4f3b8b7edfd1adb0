// The effect types the effects code registers in the audio library's effect registry, with
// their parameter records (what FxSetParameters takes and FxGetParameters gives back). The type
// numbers are those the settings, presets and chain were designed around.
#pragma once

#include <cstdint>

namespace lumen::effects {

inline constexpr uint32_t kFxI3dl2Reverb = 6;          // environmental reverb (I3DL2 model)
inline constexpr uint32_t kFxDx8Reverb = 8;            // reverb by time, mix and HF ratio
inline constexpr uint32_t kFxChannelVolume = 0x10003;  // gain on chosen channels
inline constexpr uint32_t kFxPeakEq = 0x10004;         // peaking equaliser bands
inline constexpr uint32_t kFxCompressor = 0x10011;     // feed-forward compressor
inline constexpr uint32_t kFxEcho = 0x10014;           // echo with feedback, ping-pong
inline constexpr uint32_t kFxFreeverb = 0x10016;       // Schroeder–Moorer reverb (Freeverb)

// `channel` fields: -1 = every channel, otherwise a mask (bit n = channel n, from 0).
inline constexpr int32_t kFxAllChannels = -1;

inline constexpr uint32_t kFreeverbFreeze = 1;  // FreeverbParams::mode: hold the tail forever

struct FreeverbParams {
    float dry_mix = 0.0f;    // 0..1
    float wet_mix = 1.0f;    // 0..3
    float room_size = 0.5f;  // 0..1
    float damp = 0.5f;       // 0..1
    float width = 1.0f;      // 0..1, stereo spread of the wet signal
    uint32_t mode = 0;       // 0 or kFreeverbFreeze
    int32_t channel = kFxAllChannels;
};

struct Dx8ReverbParams {
    float in_gain = 0.0f;               // dB, -96..0
    float reverb_mix = 0.0f;            // dB, -96..0
    float reverb_time = 1000.0f;        // ms, 0.001..3000
    float high_freq_rt_ratio = 0.001f;  // 0.001..0.999
};

// Levels in millibels, times in seconds; the I3DL2 listener model.
struct I3dl2ReverbParams {
    int32_t room = -1000;              // -10000..0
    int32_t room_hf = -100;            // -10000..0, at hf_reference
    float room_rolloff_factor = 0.0f;  // 0..10 (distance model: stored only)
    float decay_time = 1.49f;          // 0.1..20
    float decay_hf_ratio = 0.83f;      // 0.1..2
    int32_t reflections = -2602;       // -10000..1000
    float reflections_delay = 0.007f;  // 0..0.3
    int32_t reverb = 200;              // -10000..2000
    float reverb_delay = 0.011f;       // 0..0.1
    float diffusion = 100.0f;          // percent
    float density = 100.0f;            // percent
    float hf_reference = 5000.0f;      // Hz, 20..20000
};

struct EchoParams {
    float dry_mix = 0.0f;   // -2..2
    float wet_mix = 0.0f;   // -2..2
    float feedback = 0.0f;  // -1..1
    float delay = 0.0f;     // seconds, 0..6
    int32_t stereo = 0;     // non-zero: neighbouring channels feed back into each other
    int32_t channel = kFxAllChannels;
};

struct ChannelVolumeParams {
    int32_t channel = kFxAllChannels;
    float volume = 1.0f;  // linear, 0..
};

// One effect holds up to kPeakEqBands bands; `band` says which one a record sets or reads.
inline constexpr int kPeakEqBands = 16;
struct PeakEqParams {
    int32_t band = 0;
    float bandwidth = 1.0f;  // octaves, 0.1..10; 0 = use q
    float q = 0.0f;          // 0.1..20 when bandwidth is 0
    float center = 1000.0f;  // Hz, below half the sample rate
    float gain = 0.0f;       // dB, -15..15
    int32_t channel = kFxAllChannels;
};

struct CompressorParams {
    float gain = 0.0f;         // make-up gain, dB, -60..60
    float threshold = -15.0f;  // dB, -60..0
    float ratio = 3.0f;        // >= 1
    float attack = 10.0f;      // ms, 0.01..1000
    float release = 200.0f;    // ms, 0.01..5000
    int32_t channel = kFxAllChannels;
};

// Registers every type above in the audio library. Idempotent; any thread.
void RegisterEffectTypes();

}  // namespace lumen::effects
