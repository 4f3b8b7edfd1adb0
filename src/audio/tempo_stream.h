// The tempo producer: a decode channel pulled through SoundTouch (float samples), with tempo,
// pitch and rate attributes and SoundTouch's processing options.
//
// SoundTouch only stretches time here; pitch and rate are one band-limited resampling after
// it. SoundTouch's own transposer reorders its chain whenever the pitch crosses or leaves
// unity, and the sound jumps there (clicks near full scale on a steady tone); a change of
// stretch and a change of resampling step are both smooth.
#pragma once

#include <memory>
#include <vector>

#include "audio/stream_producer.h"
#include "audio/stream_resampler.h"

namespace soundtouch {
class SoundTouch;
}

namespace lumen::audio::detail {

class Channel;

class TempoProducer final : public StreamProducer {
public:
    explicit TempoProducer(std::shared_ptr<Channel> source);
    ~TempoProducer() override;

    ProducedBlock Produce(float* out, int64_t frames) override;
    bool Seek(int64_t frame) override;
    bool CanSeek() const override { return true; }
    int64_t LengthFrames() const override;
    double BitrateKbps() const override;
    bool SetAttribute(uint32_t attrib, float value) override;
    bool GetAttribute(uint32_t attrib, float* value) const override;
    bool PreventClick() const override { return prevent_click_; }
    void Detach() override { detached_ = true; }

    const std::shared_ptr<Channel>& source() const { return source_; }

private:
    void ApplyOptions();
    // SoundTouch's tempo: the stretch that the resampling step then completes.
    double TouchTempo() const;
    // Stretched frames per output frame: the pitch ratio times the rate.
    double Step() const;
    // Source frames the cursor stands ahead of what is heard, on average.
    double GrainLead() const;
    // Moves what SoundTouch has ready through the resampler into pending_.
    void Transpose();

    std::shared_ptr<Channel> source_;
    std::unique_ptr<soundtouch::SoundTouch> touch_;
    const int channels_;
    const float source_rate_;
    std::vector<float> input_;
    bool source_done_ = false;
    bool flushed_ = false;
    bool transposer_flushed_ = false;
    StreamResampler transposer_;
    std::vector<float> stretched_;  // SoundTouch's output on its way to the resampler
    std::vector<float> pending_;    // resampled frames not given out yet
    size_t pending_at_ = 0;         // in floats
    bool detached_ = false;
    double source_cursor_ = 0;  // source frame the next output frame stands for
    double origin_ = 0;         // the cursor at the last start or seek

    float tempo_ = 0;  // percent
    float pitch_ = 0;  // semitones
    float freq_;       // Hz
    bool use_aa_filter_ = true;
    int aa_filter_length_ = 32;
    bool quick_algorithm_ = false;
    int sequence_ms_ = 82;
    int seek_window_ms_ = 28;
    int overlap_ms_ = 8;
    bool prevent_click_ = false;
};

}  // namespace lumen::audio::detail
