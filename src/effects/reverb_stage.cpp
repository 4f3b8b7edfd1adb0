/*
 * Attaches a reverb effect to the playback stream, chosen by a stored algorithm number (0 off, 1
 * Freeverb, 2 DX8, 3 I3DL2). Toggle cycles that number through SetReverbAlgorithm, which detaches
 * the stage, stores the choice and reapplies the chain so Create attaches the new kind. Create
 * fills the whole parameter record once. ApplyParameter later rewrites only the fields driven by
 * effect values 4..13, and only for ids of the attached algorithm. Report exposes the handle and
 * algorithm to the chain.
 */
#include "effects/reverb_stage.h"

#include <memory>
#include <string>

#include "audio/audio_library.h"
#include "base/text_table.h"
#include "effects/effect_chain.h"
#include "effects/effect_index.h"
#include "effects/effect_stage.h"
#include "effects/effect_switches.h"
#include "effects/effect_values.h"
#include "effects/fx_params.h"

namespace lumen::effects {

namespace {

// Algorithm numbers as the header numbers them; 0 means off and has no constant.
constexpr int kFreeverb = 1;
constexpr int kDx8 = 2;
constexpr int kI3dl2 = 3;

// Off and any unknown number map to effect type 0.
uint32_t ReverbType(int algorithm) {
    switch (algorithm) {
        case kFreeverb:
            return kFxFreeverb;
        case kDx8:
            return kFxDx8Reverb;
        case kI3dl2:
            return kFxI3dl2Reverb;
        default:
            return 0;
    }
}

// Indexed directly by the algorithm, so callers must pass 0..3; Toggle keeps that range by its
// modulo.
const char* AlgorithmName(int algorithm) {
    static constexpr const char* kNames[] = {"Off", "Freeverb", "DX8 Reverb", "I3DL2 Reverb"};
    return kNames[algorithm];
}

// The algorithm whose parameters `id` is (4..6 Freeverb, 7..9 DX8, 10..13 I3DL2), else 0.
int AlgorithmOf(int id) {
    // Example: id 8 falls in 7..9, so it gives kDx8.
    if (id < 4 || id > 13) return 0;
    return id <= 6 ? kFreeverb : id <= 9 ? kDx8 : kI3dl2;
}

void WriteFreeverb(FreeverbParams& p) {
    // Value 4 is a percentage that sets both mixes; 40 gives dry 0.6 and wet 1.2.
    p.dry_mix = 1 - EffectValue(4) / 100;
    p.wet_mix = 3 * EffectValue(4) / 100;
    p.room_size = EffectValue(5) / 100;
    p.damp = EffectValue(6) / 100;
}

void WriteDx8(Dx8ReverbParams& p) {
    // DX8 values pass through unscaled: ids 7, 8 and 9 give time, high-frequency ratio and mix.
    p.reverb_mix = EffectValue(9);
    p.reverb_time = EffectValue(7);
    p.high_freq_rt_ratio = EffectValue(8);
}

void WriteI3dl2(I3dl2ReverbParams& p) {
    // The room level is truncated to an integer.
    p.room = static_cast<int32_t>(EffectValue(10));
    p.decay_time = EffectValue(11);
    p.diffusion = EffectValue(12);
    p.density = EffectValue(13);
}

// Fetches the attached effect's record so that fields not written keep their values.
template <typename Params, typename Write>
void Rewrite(uint32_t handle, Write write) {
    Params p;
    // If the current record cannot be fetched, nothing is written back.
    if (!audio::FxGetParameters(handle, &p)) return;
    write(p);
    audio::FxSetParameters(handle, &p);
}

class ReverbStage final : public EffectStage {
public:
    int Index() const override { return kReverb; }
    const char* Name() const override { return "Reverb"; }
    bool Enabled() const override { return ReverbAlgorithm() != 0; }

    std::string Toggle() override {
        // Cycles 0, 1, 2, 3, then back to 0.
        const int algorithm = (ReverbAlgorithm() + 1) % kReverbAlgorithmCount;
        SetReverbAlgorithm(algorithm);
        return text::LookUpText("Reverb: ") + text::LookUpText(AlgorithmName(algorithm));
    }

    void Create(const StageContext& context) override {
        // An attached stage keeps its effect; a new algorithm takes effect only after detaching.
        if (handle_ != 0) return;
        const int algorithm = ReverbAlgorithm();
        const uint32_t handle =
            audio::ChannelSetFx(context.stream, ReverbType(algorithm), Priority());
        // A failed attach leaves handle_ and algorithm_ as they were, so ApplyParameter ignores
        // later changes.
        if (handle == 0) return;
        handle_ = handle;
        algorithm_ = algorithm;
        // Any algorithm other than 1 or 2 takes the I3DL2 path below.
        if (algorithm == kFreeverb) {
            FreeverbParams p;
            WriteFreeverb(p);
            // Fields no effect value drives get fixed start values here; Rewrite later keeps them.
            p.width = 1.0f;
            p.mode = 0;
            p.channel = kFxAllChannels;
            audio::FxSetParameters(handle, &p);
        } else if (algorithm == kDx8) {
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

    void ApplyParameter(int id, float) override {
        const int algorithm = AlgorithmOf(id);
        // Skips ids of other stages, a detached stage, and ids of an algorithm not attached, such
        // as id 5 while DX8 is attached.
        if (algorithm == 0 || handle_ == 0 || algorithm_ != algorithm) return;
        if (algorithm == kFreeverb)
            Rewrite<FreeverbParams>(handle_, WriteFreeverb);
        else if (algorithm == kDx8)
            Rewrite<Dx8ReverbParams>(handle_, WriteDx8);
        else
            Rewrite<I3dl2ReverbParams>(handle_, WriteI3dl2);
    }

    void Remove(uint32_t stream) override {
        RemoveStageFx(stream, handle_);
        // Cleared so Report shows no algorithm once removed.
        algorithm_ = 0;
    }

    void Report(EffectChainHandles& handles) const override {
        handles.reverb = handle_;
        handles.reverb_algorithm = algorithm_;
    }

private:
    uint32_t handle_ = 0;
    int algorithm_ = 0;  // of the attached reverb
};

}  // namespace

void SetReverbAlgorithm(int algorithm) {
    // Out-of-range numbers change nothing.
    if (algorithm < 0 || algorithm >= kReverbAlgorithmCount) return;
    // Detaching first lets the next chain apply reach Create with no handle and attach the new
    // kind.
    DetachEffect(kReverb);
    StoreReverbAlgorithm(algorithm);
    const uint32_t stream = ChainStream();
    // Off leaves the reverb detached; without a stream the choice is only stored for the next
    // chain apply.
    if (algorithm != 0 && stream != 0) ApplyEffectChain(stream);
}

int ReverbAlgorithm() {
    return StoredReverbAlgorithm();
}

std::unique_ptr<EffectStage> MakeReverbStage() {
    return std::make_unique<ReverbStage>();
}

}  // namespace lumen::effects
