// The effect indexes: the group numbers of the parameter table, the order of the switches in
// the settings and the numbers the effect commands pass.
#pragma once

namespace lumen::effects {

enum EffectIndex : int {
    kReverb = 0,
    kEcho = 1,
    kEqualizer = 2,
    kCompressor = 3,
    kStereoWidth = 4,
    kCenterCancel = 5,
    kConvolution = 6,
    kSpatialAudio = 7,
};
inline constexpr int kEffectIndexCount = 8;

}  // namespace lumen::effects
