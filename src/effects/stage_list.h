// The stages of the chain, in chain order.
#pragma once

#include <span>

#include "effects/effect_stage.h"

namespace lumen::effects {

// Made once, on the first call; they live for the whole run.
std::span<EffectStage* const> ChainStages();
// The stage switched by effect `index`; null when there is none.
EffectStage* StageOf(int index);

}  // namespace lumen::effects
