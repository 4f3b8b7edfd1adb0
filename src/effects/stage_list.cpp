#include "effects/stage_list.h"

#include <array>
#include <memory>

namespace lumen::effects {

// Each stage lives in its own file; a new effect is one more factory and one more entry.
std::unique_ptr<EffectStage> MakeReverbStage();
std::unique_ptr<EffectStage> MakeEchoStage();
std::unique_ptr<EffectStage> MakeEqualizerStage();
std::unique_ptr<EffectStage> MakeCompressorStage();
std::unique_ptr<EffectStage> MakeStereoWidthStage();
std::unique_ptr<EffectStage> MakeCenterCancelStage();
std::unique_ptr<EffectStage> MakeConvolutionStage();
std::unique_ptr<EffectStage> MakeSpatialAudioStage();
std::unique_ptr<EffectStage> MakeVolumeStage();

namespace {

using StageFactory = std::unique_ptr<EffectStage> (*)();

// Chain order: the order the stages are attached to a stream, the volume stage last.
constexpr StageFactory kChainOrder[] = {
    MakeReverbStage,      MakeEchoStage,         MakeEqualizerStage,
    MakeCompressorStage,  MakeStereoWidthStage,  MakeCenterCancelStage,
    MakeConvolutionStage, MakeSpatialAudioStage, MakeVolumeStage,
};
constexpr size_t kStageCount = std::size(kChainOrder);

struct Stages {
    std::array<std::unique_ptr<EffectStage>, kStageCount> owned;
    std::array<EffectStage*, kStageCount> order{};
    Stages() {
        for (size_t i = 0; i < kStageCount; ++i) {
            owned[i] = kChainOrder[i]();
            order[i] = owned[i].get();
        }
    }
};

const Stages& TheStages() {
    static const Stages kStages;
    return kStages;
}

}  // namespace

std::span<EffectStage* const> ChainStages() {
    return TheStages().order;
}

EffectStage* StageOf(int index) {
    if (index == kAlwaysOn) return nullptr;
    for (EffectStage* stage : ChainStages())
        if (stage->Index() == index) return stage;
    return nullptr;
}

}  // namespace lumen::effects
