// The equaliser: a preamp and three peaking bands (bass, mid, treble), parameters 17..20. The
// band frequencies are options, taken when the bands are created.
#include <cmath>
#include <memory>

#include "audio/audio_library.h"
#include "effects/effect_index.h"
#include "effects/effect_stage.h"
#include "effects/effect_values.h"
#include "effects/fx_params.h"

namespace lumen::effects {

namespace {

constexpr int kPreampId = 17;
constexpr int kBassId = 18;
constexpr int kMidId = 19;
constexpr int kTrebleId = 20;

// Converts the stored preamp level from dB to linear gain on all channels: -6 dB gives 10^(-0.3),
// about 0.50.
ChannelVolumeParams Preamp() {
    return {kFxAllChannels, static_cast<float>(std::pow(10.0, EffectValue(kPreampId) / 20.0))};
}

class EqualizerStage final : public EffectStage {
public:
    int Index() const override { return kEqualizer; }
    const char* Name() const override { return "EQ"; }

    // Each of the four is created only when it is missing.
    void Create(const StageContext& context) override {
        const uint32_t stream = context.stream;
        // A handle of 0 means the effect is absent or failed to attach; a failed one stays 0 and
        // is tried again on the next Create.
        if (preamp_ == 0) {
            preamp_ = audio::ChannelSetFx(stream, kFxChannelVolume, Priority());
            if (preamp_ != 0) {
                const ChannelVolumeParams p = Preamp();
                audio::FxSetParameters(preamp_, &p);
            }
        }
        const ChainOptions& options = context.options;
        if (bass_ == 0) bass_ = AttachBand(stream, options.eq_bass_freq, EffectValue(kBassId));
        if (mid_ == 0) mid_ = AttachBand(stream, options.eq_mid_freq, EffectValue(kMidId));
        if (treble_ == 0)
            treble_ = AttachBand(stream, options.eq_treble_freq, EffectValue(kTrebleId));
    }

    // The preamp ignores `value` and re-reads the stored parameter through Preamp; the bands use
    // `value` directly as their gain in dB.
    void ApplyParameter(int id, float value) override {
        if (id == kPreampId) {
            if (preamp_ == 0) return;
            const ChannelVolumeParams p = Preamp();
            audio::FxSetParameters(preamp_, &p);
        } else if (id >= kBassId && id <= kTrebleId) {
            const uint32_t handle = id == kBassId ? bass_ : id == kMidId ? mid_ : treble_;
            // The band's current record is fetched first, so its centre, bandwidth and channel
            // survive and only the gain changes; a missing handle or a failed read leaves the band
            // alone.
            PeakEqParams p{};
            p.band = 0;
            if (handle == 0 || !audio::FxGetParameters(handle, &p)) return;
            p.gain = value;
            audio::FxSetParameters(handle, &p);
        }
    }

    void Remove(uint32_t stream) override {
        RemoveStageFx(stream, preamp_);
        RemoveStageFx(stream, bass_);
        RemoveStageFx(stream, mid_);
        RemoveStageFx(stream, treble_);
    }

    // Copies all four handles out, including 0 for effects that are not attached.
    void Report(EffectChainHandles& handles) const override {
        handles.preamp = preamp_;
        handles.bass = bass_;
        handles.mid = mid_;
        handles.treble = treble_;
    }

private:
    // Attaches one peaking effect using only band 0, 2.5 octaves wide (q 0, so the bandwidth
    // applies), on every channel; returns 0 without setting parameters when attaching fails.
    uint32_t AttachBand(uint32_t stream, float center, float gain) const {
        const uint32_t handle = audio::ChannelSetFx(stream, kFxPeakEq, Priority());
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

    uint32_t preamp_ = 0;
    uint32_t bass_ = 0;
    uint32_t mid_ = 0;
    uint32_t treble_ = 0;
};

}  // namespace

std::unique_ptr<EffectStage> MakeEqualizerStage() {
    return std::make_unique<EqualizerStage>();
}

}  // namespace lumen::effects
