/*
 * Gives stages default switching by their index. Toggle goes through SetEffectEnabled, so
 * attaching or removing follows, then builds the spoken line from looked-up texts.
 */
#include "effects/effect_stage.h"

#include "audio/audio_library.h"
#include "base/text_table.h"
#include "effects/effect_chain.h"
#include "effects/effect_switches.h"

namespace lumen::effects {

bool EffectStage::Enabled() const {
    return SwitchedOn(Index());
}

void EffectStage::StoreEnabled(bool on) {
    StoreSwitch(Index(), on);
}

std::string EffectStage::Toggle() {
    const bool on = !Enabled();
    SetEffectEnabled(Index(), on);
    return text::LookUpText(Name()) + text::LookUpText(on ? " enabled" : " disabled");
}

void RemoveStageFx(uint32_t stream, uint32_t& handle) {
    if (handle != 0 && stream != 0) audio::ChannelRemoveFx(stream, handle);
    // Zeroed even when nothing was removed, so the stage always forgets the handle.
    handle = 0;
}

void RemoveStageDsp(uint32_t stream, uint32_t& handle) {
    if (handle != 0 && stream != 0) audio::ChannelRemoveDsp(stream, handle);
    handle = 0;
}

// The count travels in the pointer's value, so no storage has to outlive the DSP; ChannelsOf
// reverses it.
void* ChannelsAsUser(uint32_t channels) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(channels));
}

uint32_t ChannelsOf(void* user) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(user));
}

}  // namespace lumen::effects
