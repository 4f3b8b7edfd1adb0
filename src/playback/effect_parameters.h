// The value store of the 38 effect parameters, the cycle of the parameters that are switched
// on, and the commands that select, adjust and announce them.
#pragma once

#include <string>
#include <vector>

#include "effects/chain_options.h"
#include "store/settings.h"
#include "tempo/engine_options.h"

namespace lumen::effects {

// The options of the tempo engines and of the effect chain as `settings` have them.
tempo::EngineOptions TempoEngineOptionsOf(const store::Settings& settings);
ChainOptions ChainOptionsOf(const store::Settings& settings);
// Gives the engines, the chain and the volume stage their options from the current settings:
// at every open, so that a changed option applies from the next file, and before the effect
// commands, so that the equaliser's bands are made with the frequencies of the moment.
void PassSoundOptions();

// Clamps, stores and applies the value (stream parameters reach the playback at once; effect
// parameters reach their attached effect). Ids outside 0..37 do nothing.
void SetEffectParameter(int id, float value);
// Ids 0..3 from the playback state, 4..37 from the store, anything else 0.
float GetEffectParameter(int id);
// Fills the store with the table's defaults.
void ResetEffectValues();
// At start, after the settings are read: pushes the four stream values and every effect value
// of the settings through SetEffectParameter, and loads the impulse response when one is set.
void LoadEffectValuesFromSettings();

// The ids that the [ and ] keys walk through, in table order.
std::vector<int> BuildEffectCycle();

// The operations of the effect keys (their command rows are in the shell's command table).
void SelectEffectParameter(int direction);
void AdjustEffectParameter(int direction);
void ResetEffectParameter();
void MinimizeEffectParameter();
void MaximizeEffectParameter();
void ToggleStreamParameter(int index);
void AnnounceEffectParameter();

// The current parameter (not saved; Volume at start).
int CurrentEffectParameter();
void SetCurrentEffectParameter(int id);

// The line AnnounceEffectParameter speaks for parameter `id` at `value`.
std::string FormatEffectParameter(int id, float value);

}  // namespace lumen::effects
