// The on/off switches of the effects, kept with the settings so that what the commands switch
// is what is saved.
#pragma once

namespace lumen::effects {

// Switch `index` (0..7); false for other indexes.
bool SwitchedOn(int index);
// Sets switch `index`; other indexes do nothing.
void StoreSwitch(int index, bool on);
// The reverb's switch: its algorithm (0 = off); storing it also sets switch 0.
int StoredReverbAlgorithm();
void StoreReverbAlgorithm(int algorithm);

}  // namespace lumen::effects
