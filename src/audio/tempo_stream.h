// The tempo producer: a decode channel pulled through SoundTouch (float samples), with tempo,
// pitch and rate attributes and SoundTouch's processing options.
#pragma once

#include <memory>
#include <vector>

#include "audio/stream_producer.h"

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

    std::shared_ptr<Channel> source_;
    std::unique_ptr<soundtouch::SoundTouch> touch_;
    const int channels_;
    const float source_rate_;
    std::vector<float> input_;
    bool source_done_ = false;
    bool flushed_ = false;
    bool detached_ = false;
    double source_cursor_ = 0;  // source frame the next output frame stands for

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
