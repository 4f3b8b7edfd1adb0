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

ChainOptions ChainOptionsFromSettings() {
    const store::Settings& s = store::AppSettings();
    return {s.eq_bass_freq, s.eq_mid_freq, s.eq_treble_freq, s.legacy_volume};
}

}  // namespace lumen::effects
