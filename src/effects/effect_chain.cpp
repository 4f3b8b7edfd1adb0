/*
 * Keeps the chain's state (its stream and the options stages are created with) and drives the
 * stage list from it. ApplyEffectChain removes the old stream's stages when the stream changes and
 * registers the effect types once. It then reads the channel count and has each switched-on stage
 * create itself. Switching, detaching, parameter updates and the diagnostic snapshot walk the same
 * list or look a stage up by its index.
 */
#include "effects/effect_chain.h"

#include <mutex>

#include "audio/audio_library.h"
#include "effects/effect_stage.h"
#include "effects/fx_params.h"
#include "effects/stage_list.h"
#include "speech/speech_queue.h"

namespace lumen::effects {

namespace {

uint32_t g_stream = 0;
ChainOptions g_options;

void EnsureEffectTypes() {
    static std::once_flag once;
    std::call_once(once, RegisterEffectTypes);
}

}  // namespace

void SetChainOptions(const ChainOptions& options) {
    g_options = options;
}

void ApplyEffectChain(uint32_t stream) {
    if (stream == 0) return;
    // Handles held by the stages belong to the old stream, so they are removed from it first;
    // RemoveAllEffects zeroes g_stream before the new one is stored.
    if (g_stream != stream) {
        RemoveAllEffects();
        g_stream = stream;
    }
    EnsureEffectTypes();
    audio::ChannelInfo info;
    const bool have_info = audio::ChannelGetInfo(stream, &info);
    const StageContext context{stream, have_info ? info.channels : 0u, g_options};
    for (EffectStage* stage : ChainStages())
        if (stage->Enabled()) stage->Create(context);
}

void RemoveAllEffects() {
    for (EffectStage* stage : ChainStages()) stage->Remove(g_stream);
    g_stream = 0;
}

uint32_t ChainStream() {
    return g_stream;
}

void SetEffectEnabled(int index, bool on) {
    EffectStage* stage = StageOf(index);
    if (stage == nullptr) return;
    stage->StoreEnabled(on);
    if (g_stream == 0) return;
    if (on)
        ApplyEffectChain(g_stream);
    else
        stage->Remove(g_stream);
}

bool IsEffectEnabled(int index) {
    const EffectStage* stage = StageOf(index);
    return stage != nullptr && stage->Enabled();
}

void DetachEffect(int index) {
    if (EffectStage* stage = StageOf(index)) stage->Remove(g_stream);
}

void ToggleEffect(int index) {
    EffectStage* stage = StageOf(index);
    if (stage == nullptr) return;
    speech::speak(stage->Toggle(), true);
}

void UpdateEffectParameter(int id, float value) {
    for (EffectStage* stage : ChainStages()) stage->ApplyParameter(id, value);
}

const EffectChainHandles& ChainHandles() {
    static EffectChainHandles snapshot;
    snapshot = {};
    snapshot.stream = g_stream;
    for (const EffectStage* stage : ChainStages()) stage->Report(snapshot);
    return snapshot;
}

}  // namespace lumen::effects
