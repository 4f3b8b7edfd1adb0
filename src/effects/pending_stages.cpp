// Convolution and 3D audio take their places in the chain here; until their renderers exist
// their switches only keep their flags and nothing is attached.
#include <memory>

#include "effects/effect_index.h"
#include "effects/effect_stage.h"

namespace lumen::effects {

namespace {

class PendingStage final : public EffectStage {
public:
    PendingStage(int index, const char* name) : index_(index), name_(name) {}
    int Index() const override { return index_; }
    const char* Name() const override { return name_; }
    void Create(const StageContext&) override {}
    void Remove(uint32_t) override {}

private:
    int index_;
    const char* name_;
};

}  // namespace

std::unique_ptr<EffectStage> MakeConvolutionStage() {
    return std::make_unique<PendingStage>(kConvolution, "Convolution");
}

std::unique_ptr<EffectStage> MakeSpatialAudioStage() {
    return std::make_unique<PendingStage>(kSpatialAudio, "3D Audio");
}

}  // namespace lumen::effects
