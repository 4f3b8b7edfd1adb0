// The echo: one echo effect, parameters 14..16.
#include <memory>

#include "effects/effect_index.h"
#include "effects/effect_values.h"
#include "effects/fx_params.h"
#include "effects/stage_kinds.h"

namespace lumen::effects {

namespace {

class EchoStage final : public RecordFxStage<EchoParams> {
public:
    int Index() const override { return kEcho; }
    const char* Name() const override { return "Echo"; }
    void Report(EffectChainHandles& handles) const override { handles.echo = handle_; }

protected:
    uint32_t FxType() const override { return kFxEcho; }
    bool OwnsParameter(int id) const override { return id >= 14 && id <= 16; }
    // Fixed fields that no parameter changes: a stereo echo applied to all channels.
    void Initialise(EchoParams& p) const override {
        p.stereo = 1;
        p.channel = kFxAllChannels;
    }
    // Parameter 16 is a percentage split into complementary wet and dry mixes, so 30 gives wet 0.3
    // and dry 0.7; 15 is feedback in percent, and 14 is divided by 1000, so 500 gives 0.5.
    void Write(EchoParams& p) const override {
        p.dry_mix = 1 - EffectValue(16) / 100;
        p.wet_mix = EffectValue(16) / 100;
        p.feedback = EffectValue(15) / 100;
        p.delay = EffectValue(14) / 1000;
    }
};

}  // namespace

std::unique_ptr<EffectStage> MakeEchoStage() {
    return std::make_unique<EchoStage>();
}

}  // namespace lumen::effects
