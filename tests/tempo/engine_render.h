// Plays an engine's stream through our audio library on the silent device with a manual
// clock and keeps what was rendered: the harness of the engine accuracy tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/audio_library.h"
#include "tempo/tempo_processor.h"
#include "tempo/tempo_test_signals.h"

namespace lumen::tempo::testing {

class EngineRender {
public:
    EngineRender() {
        audio::SetNoSoundManualClock(true);
        EXPECT_TRUE(audio::InitOutput(0, kRate));
    }
    ~EngineRender() {
        engine_.reset();
        if (source_ != 0 && kind_ != kSoundTouch) audio::StreamFree(source_);
        audio::FreeOutput();
    }
    EngineRender(const EngineRender&) = delete;
    EngineRender& operator=(const EngineRender&) = delete;

    // Makes the engine over `samples` (interleaved stereo), sets tempo and pitch, and plays.
    bool Open(int kind, const EngineOptions& options, std::vector<float> samples, float tempo,
              float pitch) {
        kind_ = kind;
        engine_ = CreateTempoProcessor(kind, options);
        source_ = audio::CreateStreamFromSource(MakeMemorySource(std::move(samples), 2),
                                                audio::kStreamDecode | audio::kSampleFloat);
        if (source_ == 0) return false;
        engine_->SetTempo(tempo);
        engine_->SetPitch(pitch);
        played_ = engine_->Create(source_, static_cast<float>(kRate));
        return played_ != 0 && audio::ChannelPlay(played_, false);
    }

    // Renders in steps of `step` frames until the stream stops or `seconds` pass; `each` runs
    // after every step. Returns the frames rendered by this call.
    int64_t Render(double seconds, int step = 256, const std::function<void()>& each = {}) {
        const int64_t limit = static_cast<int64_t>(seconds * kRate);
        std::vector<float> chunk(2 * static_cast<size_t>(step));
        int64_t done = 0;
        while (done < limit && !Stopped()) {
            EXPECT_EQ(audio::RenderNoSoundDevice(chunk.data(), step), step);
            mix_.insert(mix_.end(), chunk.begin(), chunk.end());
            done += step;
            if (each) each();
        }
        return done;
    }

    bool Stopped() const { return audio::ChannelIsActive(played_) == audio::kActiveStopped; }
    int64_t Frames() const { return static_cast<int64_t>(mix_.size()) / 2; }
    const std::vector<float>& Mix() const { return mix_; }
    TempoProcessor& Engine() { return *engine_; }
    uint32_t Played() const { return played_; }

private:
    int kind_ = kSoundTouch;
    std::unique_ptr<TempoProcessor> engine_;
    uint32_t source_ = 0;
    uint32_t played_ = 0;
    std::vector<float> mix_;
};

}  // namespace lumen::tempo::testing
