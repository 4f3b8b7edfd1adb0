// Centre cancel: a DSP of our own on two-channel streams; it reads parameter 27 on every
// buffer. One processor serves the whole run and keeps its buffers across streams and seeks.
#include <atomic>
#include <memory>

#include "effects/dsp_stages.h"
#include "effects/effect_index.h"
#include "effects/effect_values.h"
#include "effects/stage_kinds.h"

namespace lumen::effects {

namespace {

// Made on the main thread when the stage is first attached, so that the audio thread never
// allocates it; it then lives (with its buffers) for the whole run.
std::atomic<CenterCancelProcessor*> g_processor{nullptr};

void CenterCancelDsp(uint32_t, uint32_t, float* buffer, uint32_t bytes, void* user) {
    if (ChannelsOf(user) != 2) return;
    CenterCancelProcessor* processor = g_processor.load(std::memory_order_acquire);
    if (processor == nullptr) return;
    processor->Process(buffer, bytes / (2 * sizeof(float)), EffectValue(27) / 100.0f);
}

class CenterCancelStage final : public DspStage {
public:
    int Index() const override { return kCenterCancel; }
    const char* Name() const override { return "Center Cancel"; }
    void Report(EffectChainHandles& handles) const override { handles.center_cancel = handle_; }

protected:
    audio::DspProc Proc() const override { return CenterCancelDsp; }
    void Prepare() override {
        if (g_processor.load() == nullptr)
            g_processor.store(new CenterCancelProcessor(), std::memory_order_release);
    }
};

}  // namespace

std::unique_ptr<EffectStage> MakeCenterCancelStage() {
    return std::make_unique<CenterCancelStage>();
}

}  // namespace lumen::effects
