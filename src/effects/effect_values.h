// The live value of every effect parameter, read by the audio thread's effect stages and
// written by the parameter commands on the main thread.
#pragma once

namespace lumen::effects {

// The value of parameter `id` (0 when out of range); any thread.
float EffectValue(int id);
// Sets the live value of parameter `id`, already clamped by the caller.
void StoreEffectValue(int id, float value);

}  // namespace lumen::effects
