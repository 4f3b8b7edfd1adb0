#include "effects/effect_chain.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "audio/audio_library.h"
#include "base/text_table.h"
#include "effects/dsp_stages.h"
#include "effects/effect_values.h"
#include "effects/fx_params.h"
#include "speech/speech_queue.h"
#include "store/settings.h"
#include "store/settings_file.h"

namespace lumen::effects {

namespace {

constexpr int kVolumePriority = -2000000000;  // after every other effect
constexpr int kChainPriority = 0;

EffectChainHandles g_chain;

// Made on the main thread when the stage is first attached, so that the audio thread never
// allocates it; it then lives (with its buffers) for the whole run.
std::atomic<CenterCancelProcessor*> g_center_cancel{nullptr};

void EnsureEffectTypes() {
    static std::once_flag once;
    std::call_once(once, RegisterEffectTypes);
}

// The DSP stages get the stream's channel count as their user value.
void* ChannelsAsUser(uint32_t channels) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(channels));
}
uint32_t ChannelsOf(void* user) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(user));
}

void StereoWidthDsp(uint32_t, uint32_t, float* buffer, uint32_t bytes, void* user) {
    if (ChannelsOf(user) != 2) return;
    ApplyStereoWidth(buffer, bytes / (2 * sizeof(float)), EffectValue(26) / 100.0f);
}

void CenterCancelDsp(uint32_t, uint32_t, float* buffer, uint32_t bytes, void* user) {
    if (ChannelsOf(user) != 2) return;
    CenterCancelProcessor* processor = g_center_cancel.load(std::memory_order_acquire);
    if (processor == nullptr) return;
    processor->Process(buffer, bytes / (2 * sizeof(float)), EffectValue(27) / 100.0f);
}

void VolumeDsp(uint32_t, uint32_t, float* buffer, uint32_t bytes, void*) {
    ApplyVolumeStage(buffer, bytes / sizeof(float));
}

float Value(int id) {
    return EffectValue(id);
}

uint32_t ReverbType(int algorithm) {
    switch (algorithm) {
        case 1:
            return kFxFreeverb;
        case 2:
            return kFxDx8Reverb;
        case 3:
            return kFxI3dl2Reverb;
        default:
            return 0;
    }
}

void WriteFreeverb(FreeverbParams& p) {
    p.dry_mix = 1 - Value(4) / 100;
    p.wet_mix = 3 * Value(4) / 100;
    p.room_size = Value(5) / 100;
    p.damp = Value(6) / 100;
}

void WriteDx8(Dx8ReverbParams& p) {
    p.reverb_mix = Value(9);
    p.reverb_time = Value(7);
    p.high_freq_rt_ratio = Value(8);
}

void WriteI3dl2(I3dl2ReverbParams& p) {
    p.room = static_cast<int32_t>(Value(10));
    p.decay_time = Value(11);
    p.diffusion = Value(12);
    p.density = Value(13);
}

void WriteEcho(EchoParams& p) {
    p.dry_mix = 1 - Value(16) / 100;
    p.wet_mix = Value(16) / 100;
    p.feedback = Value(15) / 100;
    p.delay = Value(14) / 1000;
}

void WriteCompressor(CompressorParams& p) {
    p.gain = Value(25);
    p.threshold = Value(21);
    p.ratio = Value(22);
    p.attack = Value(23);
    p.release = Value(24);
}

ChannelVolumeParams Preamp() {
    return {kFxAllChannels, static_cast<float>(std::pow(10.0, Value(17) / 20.0))};
}

void AttachReverb(uint32_t stream) {
    const int algorithm = store::AppSettings().reverb_algorithm;
    const uint32_t handle = audio::ChannelSetFx(stream, ReverbType(algorithm), kChainPriority);
    if (handle == 0) return;
    g_chain.reverb = handle;
    g_chain.reverb_algorithm = algorithm;
    if (algorithm == 1) {
        FreeverbParams p;
        WriteFreeverb(p);
        p.width = 1.0f;
        p.mode = 0;
        p.channel = kFxAllChannels;
        audio::FxSetParameters(handle, &p);
    } else if (algorithm == 2) {
        Dx8ReverbParams p;
        p.in_gain = 0;
        WriteDx8(p);
        audio::FxSetParameters(handle, &p);
    } else {
        I3dl2ReverbParams p;
        WriteI3dl2(p);
        p.room_hf = 0;
        p.room_rolloff_factor = 0;
        p.decay_hf_ratio = 0.83f;
        p.reflections = -2602;
        p.reflections_delay = 0.007f;
        p.reverb = 200;
        p.reverb_delay = 0.011f;
        p.hf_reference = 5000.0f;
        audio::FxSetParameters(handle, &p);
    }
}

uint32_t AttachBand(uint32_t stream, float center, float gain) {
    const uint32_t handle = audio::ChannelSetFx(stream, kFxPeakEq, kChainPriority);
    if (handle == 0) return 0;
    PeakEqParams p;
    p.band = 0;
    p.bandwidth = 2.5f;
    p.q = 0;
    p.center = center;
    p.gain = gain;
    p.channel = kFxAllChannels;
    audio::FxSetParameters(handle, &p);
    return handle;
}

void RemoveFx(uint32_t& handle) {
    if (handle != 0 && g_chain.stream != 0) audio::ChannelRemoveFx(g_chain.stream, handle);
    handle = 0;
}

void RemoveDsp(uint32_t& handle) {
    if (handle != 0 && g_chain.stream != 0) audio::ChannelRemoveDsp(g_chain.stream, handle);
    handle = 0;
}

void RemoveEffect(int index) {
    switch (index) {
        case kReverb:
            RemoveFx(g_chain.reverb);
            g_chain.reverb_algorithm = 0;
            break;
        case kEcho:
            RemoveFx(g_chain.echo);
            break;
        case kEqualizer:
            RemoveFx(g_chain.preamp);
            RemoveFx(g_chain.bass);
            RemoveFx(g_chain.mid);
            RemoveFx(g_chain.treble);
            break;
        case kCompressor:
            RemoveFx(g_chain.compressor);
            break;
        case kStereoWidth:
            RemoveDsp(g_chain.stereo_width);
            break;
        case kCenterCancel:
            RemoveDsp(g_chain.center_cancel);
            break;
        case kConvolution:
            RemoveDsp(g_chain.convolution);
            break;
        case kSpatialAudio:
            RemoveDsp(g_chain.spatial);
            break;
        default:
            break;
    }
}

const char* ReverbName(int algorithm) {
    static constexpr const char* kNames[] = {"Off", "Freeverb", "DX8 Reverb", "I3DL2 Reverb"};
    return kNames[algorithm];
}

const char* EffectName(int index) {
    static constexpr const char* kNames[] = {"Reverb",      "Echo",         "EQ",
                                             "Compressor",  "Stereo Width", "Center Cancel",
                                             "Convolution", "3D Audio"};
    return kNames[index];
}

}  // namespace

VolumeState& Volume() {
    static VolumeState state;
    return state;
}

void ApplyVolumeStage(float* samples, uint32_t count) {
    const VolumeState& state = Volume();
    if (state.legacy.load(std::memory_order_relaxed)) return;
    const bool muted = state.muted.load(std::memory_order_relaxed);
    const float volume = state.volume.load(std::memory_order_relaxed);
    if (!muted && volume == 1.0f) return;
    const float gain = muted ? 0.0f : volume * volume;
    for (uint32_t i = 0; i < count; ++i) samples[i] *= gain;
}

void ApplyLegacyVolume(uint32_t stream) {
    const VolumeState& state = Volume();
    const float volume = state.volume.load();
    audio::ChannelSetAttribute(stream, audio::kAttribVolume,
                               state.muted.load() ? 0.0f : volume * volume);
}

void ApplyEffectChain(uint32_t stream) {
    if (stream == 0) return;
    if (g_chain.stream != stream) {
        RemoveAllEffects();
        g_chain.stream = stream;
    }
    EnsureEffectTypes();
    const store::Settings& settings = store::AppSettings();
    Volume().legacy.store(settings.legacy_volume);
    audio::ChannelInfo info;
    const bool have_info = audio::ChannelGetInfo(stream, &info);

    if (settings.reverb_algorithm != 0 && g_chain.reverb == 0) AttachReverb(stream);

    if (IsEffectEnabled(kEcho) && g_chain.echo == 0) {
        g_chain.echo = audio::ChannelSetFx(stream, kFxEcho, kChainPriority);
        if (g_chain.echo != 0) {
            EchoParams p;
            WriteEcho(p);
            p.stereo = 1;
            p.channel = kFxAllChannels;
            audio::FxSetParameters(g_chain.echo, &p);
        }
    }

    if (IsEffectEnabled(kEqualizer)) {
        if (g_chain.preamp == 0) {
            g_chain.preamp = audio::ChannelSetFx(stream, kFxChannelVolume, kChainPriority);
            if (g_chain.preamp != 0) {
                const ChannelVolumeParams p = Preamp();
                audio::FxSetParameters(g_chain.preamp, &p);
            }
        }
        if (g_chain.bass == 0) g_chain.bass = AttachBand(stream, settings.eq_bass_freq, Value(18));
        if (g_chain.mid == 0) g_chain.mid = AttachBand(stream, settings.eq_mid_freq, Value(19));
        if (g_chain.treble == 0)
            g_chain.treble = AttachBand(stream, settings.eq_treble_freq, Value(20));
    }

    if (IsEffectEnabled(kCompressor) && g_chain.compressor == 0) {
        g_chain.compressor = audio::ChannelSetFx(stream, kFxCompressor, kChainPriority);
        if (g_chain.compressor != 0) {
            CompressorParams p;
            WriteCompressor(p);
            p.channel = kFxAllChannels;
            audio::FxSetParameters(g_chain.compressor, &p);
        }
    }

    const uint32_t channels = have_info ? info.channels : 0;
    if (IsEffectEnabled(kStereoWidth) && g_chain.stereo_width == 0)
        g_chain.stereo_width =
            audio::ChannelSetDsp(stream, StereoWidthDsp, ChannelsAsUser(channels), kChainPriority);

    if (IsEffectEnabled(kCenterCancel) && g_chain.center_cancel == 0) {
        if (g_center_cancel.load() == nullptr)
            g_center_cancel.store(new CenterCancelProcessor(), std::memory_order_release);
        g_chain.center_cancel =
            audio::ChannelSetDsp(stream, CenterCancelDsp, ChannelsAsUser(channels), kChainPriority);
    }

    // Convolution and 3D audio attach here, in that order, once their renderers exist; until
    // then their switches only keep their flags.

    if (Volume().legacy.load()) {
        ApplyLegacyVolume(stream);
        return;
    }
    if (g_chain.volume == 0)
        g_chain.volume = audio::ChannelSetDsp(stream, VolumeDsp, nullptr, kVolumePriority);
}

void RemoveAllEffects() {
    for (int index = 0; index < kEffectIndexCount; ++index) RemoveEffect(index);
    RemoveDsp(g_chain.volume);
    g_chain = {};
}

void SetEffectEnabled(int index, bool on) {
    if (index < 0 || index >= kEffectIndexCount) return;
    store::AppSettings().dsp_enabled[static_cast<size_t>(index)] = on;
    const uint32_t stream = g_chain.stream;
    if (stream == 0) return;
    if (on)
        ApplyEffectChain(stream);
    else
        RemoveEffect(index);
}

bool IsEffectEnabled(int index) {
    const store::Settings& settings = store::AppSettings();
    if (index == kReverb) return settings.reverb_algorithm != 0;
    if (index < 0 || index >= kEffectIndexCount) return false;
    return settings.dsp_enabled[static_cast<size_t>(index)];
}

void SetReverbAlgorithm(int algorithm) {
    if (algorithm < 0 || algorithm >= kReverbAlgorithmCount) return;
    RemoveEffect(kReverb);
    store::Settings& settings = store::AppSettings();
    settings.reverb_algorithm = algorithm;
    settings.dsp_enabled[kReverb] = algorithm != 0;
    const uint32_t stream = g_chain.stream;
    if (algorithm != 0 && stream != 0) ApplyEffectChain(stream);
}

int ReverbAlgorithm() {
    return store::AppSettings().reverb_algorithm;
}

void ToggleEffect(int index) {
    if (index == kReverb) {
        const int algorithm = (ReverbAlgorithm() + 1) % kReverbAlgorithmCount;
        SetReverbAlgorithm(algorithm);
        speech::speak(text::LookUpText("Reverb: ") + text::LookUpText(ReverbName(algorithm)), true);
        return;
    }
    if (index < 0 || index >= kEffectIndexCount) return;
    const bool on = !IsEffectEnabled(index);
    SetEffectEnabled(index, on);
    speech::speak(
        text::LookUpText(EffectName(index)) + text::LookUpText(on ? " enabled" : " disabled"),
        true);
}

void UpdateEffectParameter(int id, float value) {
    if (id >= 4 && id <= 13) {
        const int algorithm = id <= 6 ? 1 : id <= 9 ? 2 : 3;
        if (g_chain.reverb == 0 || g_chain.reverb_algorithm != algorithm) return;
        if (algorithm == 1) {
            FreeverbParams p;
            if (!audio::FxGetParameters(g_chain.reverb, &p)) return;
            WriteFreeverb(p);
            audio::FxSetParameters(g_chain.reverb, &p);
        } else if (algorithm == 2) {
            Dx8ReverbParams p;
            if (!audio::FxGetParameters(g_chain.reverb, &p)) return;
            WriteDx8(p);
            audio::FxSetParameters(g_chain.reverb, &p);
        } else {
            I3dl2ReverbParams p;
            if (!audio::FxGetParameters(g_chain.reverb, &p)) return;
            WriteI3dl2(p);
            audio::FxSetParameters(g_chain.reverb, &p);
        }
    } else if (id >= 14 && id <= 16) {
        EchoParams p;
        if (g_chain.echo == 0 || !audio::FxGetParameters(g_chain.echo, &p)) return;
        WriteEcho(p);
        audio::FxSetParameters(g_chain.echo, &p);
    } else if (id == 17) {
        if (g_chain.preamp == 0) return;
        const ChannelVolumeParams p = Preamp();
        audio::FxSetParameters(g_chain.preamp, &p);
    } else if (id >= 18 && id <= 20) {
        const uint32_t handle = id == 18 ? g_chain.bass : id == 19 ? g_chain.mid : g_chain.treble;
        PeakEqParams p{};
        p.band = 0;
        if (handle == 0 || !audio::FxGetParameters(handle, &p)) return;
        p.gain = value;
        audio::FxSetParameters(handle, &p);
    } else if (id >= 21 && id <= 25) {
        CompressorParams p;
        if (g_chain.compressor == 0 || !audio::FxGetParameters(g_chain.compressor, &p)) return;
        WriteCompressor(p);
        audio::FxSetParameters(g_chain.compressor, &p);
    }
    // 26..32 and 35..37 are read by their DSP stages on every buffer; 33 and 34 go to the 3D
    // renderer once it exists.
}

const EffectChainHandles& ChainHandles() {
    return g_chain;
}

}  // namespace lumen::effects
