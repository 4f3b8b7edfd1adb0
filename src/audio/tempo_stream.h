// The tempo producer: a decode channel pulled through SoundTouch (float samples), with tempo,
// pitch and rate attributes and SoundTouch's processing options.
//
// SoundTouch only stretches time here; pitch and rate are one band-limited resampling after
// it. SoundTouch's own transposer reorders its chain whenever the pitch crosses or leaves
// unity, and the sound jumps there (clicks near full scale on a steady tone); a change of
// stretch and a change of resampling step are both smooth.
//
// The position follows what is heard frame by frame: SoundTouch plays the source in sequences,
// each at normal speed from where the tempo has got to, so the source time heard runs ahead of
// and behind any steady count by up to half a sequence times the change of speed (±40 ms at
// double speed). Each frame SoundTouch gives out is located in the source (StretchLocator);
// two more channels then carry its source frame and a reference level through the resampling,
// and say which source frame each output frame is. (Carried through SoundTouch as well, they
// would take it off its stereo fast path: half as much time again.)
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "audio/stream_producer.h"
#include "audio/stream_resampler.h"
#include "audio/stretch_locator.h"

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
    // What the locator needs to know of SoundTouch's sequences at the current settings.
    StretchLocator::Sequence CurrentSequence() const;
    // The source frame an output frame stands for, from its position channels (none for the
    // silence after the end).
    std::optional<double> TrackFrame(const float* frame) const;
    // Copies up to `frames` ready frames without the position channel into `out`; fills in the
    // block's positions from that channel.
    int64_t TakePending(float* out, int64_t frames, ProducedBlock* block);
    // Moves what SoundTouch has ready, once located, through the resampler into pending_.
    void Transpose();

    std::shared_ptr<Channel> source_;
    std::unique_ptr<soundtouch::SoundTouch> touch_;
    const int channels_;
    const int carried_channels_;  // the sound's and the position channels
    const float source_rate_;
    std::vector<float> decoded_;  // the source's frames
    StretchLocator locator_;
    bool source_done_ = false;
    bool flushed_ = false;
    bool transposer_flushed_ = false;
    StreamResampler transposer_;
    std::vector<float> stretched_;   // SoundTouch's output not located yet
    std::vector<double> positions_;  // the source frames of the frames located
    std::vector<float> carried_;     // the frames located, with the position channels
    std::vector<float> pending_;     // resampled frames not given out yet
    size_t pending_at_ = 0;          // in floats
    bool detached_ = false;
    int64_t read_frame_ = 0;  // source frame of the next frame read
    int64_t origin_ = 0;      // the source frame at the last start or seek
    double next_frame_ = 0;   // source frame of the next frame given out
    double last_step_ = 1;    // source frames per frame given out, lately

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
