/*
 * Maps effect switch indexes onto the dsp_enabled flags of the shared app settings, checking each
 * index against kDspEffectCount, and keeps the reverb algorithm beside them.
 */
#include "effects/effect_switches.h"

#include <cstddef>

#include "store/settings.h"
#include "store/settings_file.h"

namespace lumen::effects {

bool SwitchedOn(int index) {
    if (index < 0 || index >= store::kDspEffectCount) return false;
    return store::AppSettings().dsp_enabled[static_cast<size_t>(index)];
}

void StoreSwitch(int index, bool on) {
    if (index < 0 || index >= store::kDspEffectCount) return;
    store::AppSettings().dsp_enabled[static_cast<size_t>(index)] = on;
}

int StoredReverbAlgorithm() {
    return store::AppSettings().reverb_algorithm;
}

void StoreReverbAlgorithm(int algorithm) {
    store::Settings& settings = store::AppSettings();
    settings.reverb_algorithm = algorithm;
    // Switch 0 is on for any non-zero algorithm, so algorithm 0 and the reverb's off state stay
    // the same thing.
    settings.dsp_enabled[0] = algorithm != 0;
}

}  // namespace lumen::effects
