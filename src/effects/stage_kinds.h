// The two common shapes of a stage: one effect of the audio library set from one parameter
// record, and one DSP callback of our own that reads its values on every buffer.
#pragma once

#include <cstdint>

#include "audio/audio_library.h"
#include "effects/effect_stage.h"

namespace lumen::effects {

template <typename Params>
class RecordFxStage : public EffectStage {
public:
    void Create(const StageContext& context) override {
        if (handle_ != 0) return;
        handle_ = audio::ChannelSetFx(context.stream, FxType(), Priority());
        if (handle_ == 0) return;
        Params p;
        Write(p);
        Initialise(p);
        audio::FxSetParameters(handle_, &p);
    }

    // The attached record is read first, so that the fields not written keep their values.
    void ApplyParameter(int id, float) override {
        if (!OwnsParameter(id) || handle_ == 0) return;
        Params p;
        if (!audio::FxGetParameters(handle_, &p)) return;
        Write(p);
        audio::FxSetParameters(handle_, &p);
    }

    void Remove(uint32_t stream) override { RemoveStageFx(stream, handle_); }

protected:
    virtual uint32_t FxType() const = 0;
    virtual bool OwnsParameter(int id) const = 0;
    // The fields set once, when the effect is created.
    virtual void Initialise(Params& p) const = 0;
    // The fields that follow the parameters.
    virtual void Write(Params& p) const = 0;

    uint32_t handle_ = 0;
};

class DspStage : public EffectStage {
public:
    void Create(const StageContext& context) override {
        if (handle_ != 0) return;
        Prepare();
        handle_ = audio::ChannelSetDsp(context.stream, Proc(), ChannelsAsUser(context.channels),
                                       Priority());
    }

    void Remove(uint32_t stream) override { RemoveStageDsp(stream, handle_); }

protected:
    // The callback; its user value is the stream's channel count (ChannelsOf).
    virtual audio::DspProc Proc() const = 0;
    // Made ready on the main thread before the first attachment.
    virtual void Prepare() {}

    uint32_t handle_ = 0;
};

}  // namespace lumen::effects
