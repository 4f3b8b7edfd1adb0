// The compressor: one compressor effect, parameters 21..25.
#include <memory>

#include "effects/effect_index.h"
#include "effects/effect_values.h"
#include "effects/fx_params.h"
#include "effects/stage_kinds.h"

namespace lumen::effects {

namespace {

// A record-based effect stage for the compressor; it supplies the effect type, the parameter range
// it owns and the field writes below.
class CompressorStage final : public RecordFxStage<CompressorParams> {
public:
    int Index() const override { return kCompressor; }
    const char* Name() const override { return "Compressor"; }
    void Report(EffectChainHandles& handles) const override { handles.compressor = handle_; }

protected:
    uint32_t FxType() const override { return kFxCompressor; }
    bool OwnsParameter(int id) const override { return id >= 21 && id <= 25; }
    void Initialise(CompressorParams& p) const override { p.channel = kFxAllChannels; }
    // Copies the stored values into the record unscaled; gain comes from parameter 25, and 21 to
    // 24 give threshold, ratio, attack and release in that order.
    void Write(CompressorParams& p) const override {
        p.gain = EffectValue(25);
        p.threshold = EffectValue(21);
        p.ratio = EffectValue(22);
        p.attack = EffectValue(23);
        p.release = EffectValue(24);
    }
};

}  // namespace

std::unique_ptr<EffectStage> MakeCompressorStage() {
    return std::make_unique<CompressorStage>();
}

}  // namespace lumen::effects
