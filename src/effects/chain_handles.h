// What the chain has attached to its stream, effect by effect (0 = absent): a snapshot for
// tests and diagnostics, filled in by the stages themselves.
#pragma once

#include <cstdint>

namespace lumen::effects {

struct EffectChainHandles {
    uint32_t stream = 0;
    uint32_t reverb = 0;
    int reverb_algorithm = 0;  // of the attached reverb
    uint32_t echo = 0;
    uint32_t preamp = 0;
    uint32_t bass = 0;
    uint32_t mid = 0;
    uint32_t treble = 0;
    uint32_t compressor = 0;
    uint32_t stereo_width = 0;
    uint32_t center_cancel = 0;
    uint32_t convolution = 0;
    uint32_t spatial = 0;
    uint32_t volume = 0;
};
// Taken afresh at every call.
const EffectChainHandles& ChainHandles();

}  // namespace lumen::effects
