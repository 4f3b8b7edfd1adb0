// The chain of effects attached to every played stream: the stages of stage_list.cpp, attached
// in that order, the volume stage closing it.
#pragma once

#include <cstdint>

#include "effects/chain_options.h"

namespace lumen::effects {

// The options the stages are created with from now on.
void SetChainOptions(const ChainOptions& options);

// Attaches every switched-on stage that is not attached yet to `stream` (the current played
// stream). A different stream than last time starts a fresh chain.
void ApplyEffectChain(uint32_t stream);
// Removes every effect and DSP of the chain (the volume stage too) from its stream.
void RemoveAllEffects();
// The stream the chain is attached to (0 = none).
uint32_t ChainStream();

// Switches effect `index` on or off, attaching it to or removing it from the current stream.
// Indexes without a stage do nothing.
void SetEffectEnabled(int index, bool on);
bool IsEffectEnabled(int index);
// Removes the stage of effect `index` from the current stream, its switch unchanged.
void DetachEffect(int index);
// The effect commands (244..249, 251, 252): move the effect's switch on and announce it.
void ToggleEffect(int index);
// Passes a stored value of parameter 4..37 on to the stage it belongs to.
void UpdateEffectParameter(int id, float value);

}  // namespace lumen::effects
