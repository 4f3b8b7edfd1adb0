// 3D audio: a DSP of our own on two-channel streams over the one spatial renderer. Attaching it
// (re)builds the renderer for the stream's rate; when that fails the user is told why and the
// effect switches itself off.
#include <memory>
#include <string>

#include "audio/audio_library.h"
#include "base/text_table.h"
#include "effects/chain_handles.h"
#include "effects/effect_chain.h"
#include "effects/effect_errors.h"
#include "effects/effect_index.h"
#include "effects/effect_values.h"
#include "effects/spatial_renderer.h"
#include "effects/stage_kinds.h"

namespace lumen::effects {

namespace {

constexpr int kBlendId = 30;
constexpr int kWidthId = 31;
constexpr int kRotationId = 32;
constexpr int kModeId = 33;
constexpr int kRearSpeakerId = 34;
constexpr int kListenerXId = 35;

void SpatialDsp(uint32_t, uint32_t, float* buffer, uint32_t bytes, void* user) {
    if (ChannelsOf(user) != 2) return;
    SpatialRenderer* renderer = GetSpatialRenderer();
    if (!renderer->Initialised()) return;
    const float blend = EffectValue(kBlendId) / 100.0f;
    if (blend <= 0) return;  // untouched, and the queues stand still
    renderer->SetValues({EffectValue(kWidthId), EffectValue(kRotationId), EffectValue(kListenerXId),
                         EffectValue(kListenerXId + 1), EffectValue(kListenerXId + 2)});
    renderer->Process(buffer, bytes / (2 * sizeof(float)), blend);
}

class SpatialStage final : public DspStage {
public:
    int Index() const override { return kSpatialAudio; }
    const char* Name() const override { return "3D Audio"; }
    void Report(EffectChainHandles& handles) const override { handles.spatial = handle_; }

    void Create(const StageContext& context) override {
        if (handle_ != 0) return;
        audio::ChannelInfo info;
        const int rate =
            audio::ChannelGetInfo(context.stream, &info) ? static_cast<int>(info.freq) : 44100;
        if (!InitSpatialRenderer(rate)) {
            const std::string why = GetSpatialRenderer()->ErrorText();
            StoreEnabled(false);
            if (!why.empty()) ReportEffectError(text::LookUpText("3D Audio Error"), why);
            return;
        }
        DspStage::Create(context);
    }

    void ApplyParameter(int id, float value) override {
        if (id == kModeId) SetSpatialMode(value >= 0.5f ? 1 : 0);
        if (id == kRearSpeakerId) GetSpatialRenderer()->SetRearSpeaker(value >= 0.5f);
    }

    // The line says where the switch ended: a renderer that cannot start turns it off again.
    std::string Toggle() override {
        SetEffectEnabled(Index(), !Enabled());
        return text::LookUpText(Name()) + text::LookUpText(Enabled() ? " enabled" : " disabled");
    }

protected:
    audio::DspProc Proc() const override { return SpatialDsp; }
};

}  // namespace

std::unique_ptr<EffectStage> MakeSpatialAudioStage() {
    return std::make_unique<SpatialStage>();
}

}  // namespace lumen::effects
