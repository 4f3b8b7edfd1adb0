// Stereo width: a DSP of our own on two-channel streams; it reads parameter 26 on every buffer.
#include <memory>

#include "effects/dsp_stages.h"
#include "effects/effect_index.h"
#include "effects/effect_values.h"
#include "effects/stage_kinds.h"

namespace lumen::effects {

namespace {

void StereoWidthDsp(uint32_t, uint32_t, float* buffer, uint32_t bytes, void* user) {
    if (ChannelsOf(user) != 2) return;
    ApplyStereoWidth(buffer, bytes / (2 * sizeof(float)), EffectValue(26) / 100.0f);
}

class StereoWidthStage final : public DspStage {
public:
    int Index() const override { return kStereoWidth; }
    const char* Name() const override { return "Stereo Width"; }
    void Report(EffectChainHandles& handles) const override { handles.stereo_width = handle_; }

protected:
    audio::DspProc Proc() const override { return StereoWidthDsp; }
};

}  // namespace

std::unique_ptr<EffectStage> MakeStereoWidthStage() {
    return std::make_unique<StereoWidthStage>();
}

}  // namespace lumen::effects
