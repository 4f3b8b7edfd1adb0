// The on/off switches of the effects, kept with the settings so that what the commands switch
// is what is saved.
#pragma once

#include "effects/chain_options.h"

namespace lumen::effects {

// Switch `index` (0..7); false for other indexes.
bool SwitchedOn(int index);
// Sets switch `index`; other indexes do nothing.
void StoreSwitch(int index, bool on);
// The options the stages are created with, as the settings have them now.
ChainOptions ChainOptionsFromSettings();

}  // namespace lumen::effects
