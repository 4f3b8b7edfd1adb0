// One effect of the chain. Every DSP effect is a stage: it attaches itself to a played stream,
// passes parameter changes on to what it attached and removes it again; the chain only walks
// the list of stages (stage_list.cpp) in order.
#pragma once

#include <cstdint>
#include <string>

#include "effects/chain_handles.h"
#include "effects/chain_options.h"

namespace lumen::effects {

// Priority of the effects and DSPs of the chain; the audio library runs higher ones first.
inline constexpr int kChainPriority = 0;
// Index of a stage that no switch turns off (the volume stage).
inline constexpr int kAlwaysOn = -1;

// What a stage is attached to.
struct StageContext {
    uint32_t stream = 0;
    uint32_t channels = 0;  // 0 when the stream's information cannot be read
    const ChainOptions& options;
};

class EffectStage {
public:
    virtual ~EffectStage() = default;

    // The effect index that switches the stage (kAlwaysOn for none).
    virtual int Index() const = 0;
    // Spoken name ("Echo").
    virtual const char* Name() const = 0;
    // The audio-library priority of what the stage attaches.
    virtual int Priority() const { return kChainPriority; }

    // Whether the stage's switch is on.
    virtual bool Enabled() const;
    // Sets the switch only.
    virtual void StoreEnabled(bool on);
    // The effect's command: moves the switch on (attaching or removing the stage on the
    // current stream) and gives the line to speak. Default: on/off, "<name> enabled/disabled".
    virtual std::string Toggle();

    // Attaches to `context.stream` whatever of the stage is not attached yet.
    virtual void Create(const StageContext& context) = 0;
    // Passes the stored value of parameter `id` on to what is attached; other ids are ignored.
    virtual void ApplyParameter(int id, float value) {
        (void)id;
        (void)value;
    }
    // Removes everything the stage attached to `stream` and forgets it.
    virtual void Remove(uint32_t stream) = 0;

    // Fills the stage's fields of the diagnostic snapshot.
    virtual void Report(EffectChainHandles& handles) const { (void)handles; }
};

// Helpers of the stages: remove an effect or DSP from `stream` (when both are set) and zero it.
void RemoveStageFx(uint32_t stream, uint32_t& handle);
void RemoveStageDsp(uint32_t stream, uint32_t& handle);
// The DSP stages get the stream's channel count as their user value.
void* ChannelsAsUser(uint32_t channels);
uint32_t ChannelsOf(void* user);

}  // namespace lumen::effects
