// Convolution reverb: a DSP of our own on two-channel streams, reading parameters 28 (mix) and
// 29 (gain) on every buffer. Without a loaded response it passes the sound unchanged.
#include <memory>

#include "audio/audio_library.h"
#include "effects/chain_handles.h"
#include "effects/convolver.h"
#include "effects/effect_index.h"
#include "effects/effect_values.h"
#include "effects/stage_kinds.h"

namespace lumen::effects {

namespace {

void ConvolutionDsp(uint32_t, uint32_t channel, float* buffer, uint32_t bytes, void* user) {
    if (ChannelsOf(user) != 2) return;
    Convolver* convolver = GetConvolver();
    if (convolver->Loaded() && !convolver->Prepared()) {
        audio::ChannelInfo info;
        convolver->Prepare(audio::ChannelGetInfo(channel, &info) ? info.freq : 44100u);
    }
    convolver->SetMix(EffectValue(28));
    convolver->SetGain(EffectValue(29));
    convolver->Process(buffer, bytes / (2 * sizeof(float)));
}

class ConvolutionStage final : public DspStage {
public:
    int Index() const override { return kConvolution; }
    const char* Name() const override { return "Convolution"; }
    void Report(EffectChainHandles& handles) const override { handles.convolution = handle_; }

    void Create(const StageContext& context) override {
        // Prepared here on the main thread, so that the audio thread only finds it ready.
        audio::ChannelInfo info;
        if (handle_ == 0 && GetConvolver()->Loaded() &&
            audio::ChannelGetInfo(context.stream, &info))
            PrepareConvolver(info.freq);
        DspStage::Create(context);
    }

protected:
    audio::DspProc Proc() const override { return ConvolutionDsp; }
};

}  // namespace

std::unique_ptr<EffectStage> MakeConvolutionStage() {
    return std::make_unique<ConvolutionStage>();
}

}  // namespace lumen::effects
