// The options the chain's stages are created with, given to the chain by its owner (they apply
// when a stage is next created). The defaults are the settings' defaults.
#pragma once

namespace lumen::effects {

struct ChainOptions {
    // Centre frequencies of the equaliser's bands (Hz), used when they are created.
    float eq_bass_freq = 50.0f;
    float eq_mid_freq = 1000.0f;
    float eq_treble_freq = 12000.0f;
};

}  // namespace lumen::effects
