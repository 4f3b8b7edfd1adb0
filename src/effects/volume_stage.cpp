/*
 * Closes the effect chain with the user's volume: attached last, it scales every sample by volume
 * squared on the audio thread. When the legacy switch is on, it sets the stream's volume attribute
 * instead and attaches no callback. Both paths read the shared VolumeState through Volume().
 */
#include "effects/volume_stage.h"

#include <memory>

#include "audio/audio_library.h"
#include "effects/effect_stage.h"

namespace lumen::effects {

namespace {

constexpr int kVolumePriority = -2000000000;  // after every other effect

// The byte count over sizeof(float) counts the samples of all channels together, so the callback
// needs no channel count and takes none.
void VolumeDsp(uint32_t, uint32_t, float* buffer, uint32_t bytes, void*) {
    ApplyVolumeStage(buffer, bytes / sizeof(float));
}

class VolumeStage final : public EffectStage {
public:
    int Index() const override { return kAlwaysOn; }
    const char* Name() const override { return "Volume"; }
    int Priority() const override { return kVolumePriority; }
    bool Enabled() const override { return true; }
    void StoreEnabled(bool) override {}

    void Create(const StageContext& context) override {
        // In legacy mode the handle stays 0, so Report hands out no DSP handle.
        if (Volume().legacy.load()) {
            ApplyLegacyVolume(context.stream);
            return;
        }
        if (handle_ == 0)
            handle_ = audio::ChannelSetDsp(context.stream, VolumeDsp, nullptr, Priority());
    }

    void Remove(uint32_t stream) override { RemoveStageDsp(stream, handle_); }
    void Report(EffectChainHandles& handles) const override { handles.volume = handle_; }

private:
    uint32_t handle_ = 0;
};

}  // namespace

VolumeState& Volume() {
    static VolumeState state;
    return state;
}

void ApplyVolumeStage(float* samples, uint32_t count) {
    const VolumeState& state = Volume();
    // In legacy mode the attribute carries the gain, so a callback that is still attached passes
    // samples through rather than scaling them a second time.
    if (state.legacy.load(std::memory_order_relaxed)) return;
    const bool muted = state.muted.load(std::memory_order_relaxed);
    const float volume = state.volume.load(std::memory_order_relaxed);
    if (!muted && volume == 1.0f) return;
    // The gain is squared: volume 0.5 gives 0.25 per sample, and mute gives 0 whatever the volume.
    const float gain = muted ? 0.0f : volume * volume;
    for (uint32_t i = 0; i < count; ++i) samples[i] *= gain;
}

void ApplyLegacyVolume(uint32_t stream) {
    const VolumeState& state = Volume();
    const float volume = state.volume.load();
    audio::ChannelSetAttribute(stream, audio::kAttribVolume,
                               state.muted.load() ? 0.0f : volume * volume);
}

std::unique_ptr<EffectStage> MakeVolumeStage() {
    return std::make_unique<VolumeStage>();
}

}  // namespace lumen::effects
