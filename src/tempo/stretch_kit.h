// The high-quality stretch kit: time stretch and pitch shift of float audio in blocks, where the
// caller says how many frames go in and how many must come out. Built on Rubber Band in its
// real-time mode; the default preset runs its finer engine (R3), the cheaper one its faster
// engine (R2). Not thread-safe: the owner serialises every call.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace RubberBand {
class RubberBandStretcher;
}

namespace lumen::tempo {

// Block and interval of a preset, in frames: products truncated, the rate truncated first.
struct StretchPresetSizes {
    int block = 0;
    int interval = 0;
    bool split_computation = false;
};
StretchPresetSizes DefaultPresetSizes(float sample_rate);  // 0.12 × rate, 0.03 × rate, no split
StretchPresetSizes CheaperPresetSizes(float sample_rate);  // 0.1 × rate, 0.04 × rate, split

// How a tonality limit (a fraction of the sample rate, 0 = none) keeps the timbre while
// transposing. Rubber Band has no frequency split, so the limit becomes a formant setting:
// no limit transposes everything (formants move with the pitch, like a plain transposition);
// a limit keeps the spectral envelope, fully for a low limit and less as the limit rises
// towards the Nyquist frequency, where everything is tonal again. The finer engine takes the
// graded weight as a formant scale of pitch ^ -weight; the faster engine only knows on/off.
struct TimbreMapping {
    bool preserve_formants = false;
    double formant_weight = 0.0;  // 0 = formants shifted with the pitch, 1 = kept in place
};
TimbreMapping MapTonalityLimit(float tonality_limit);

class StretchKit {
public:
    StretchKit();
    ~StretchKit();
    StretchKit(const StretchKit&) = delete;
    StretchKit& operator=(const StretchKit&) = delete;

    // Sets the kit up for `channels` channels at `sample_rate`; false when it cannot.
    bool PresetDefault(int channels, float sample_rate);
    bool PresetCheaper(int channels, float sample_rate);

    // Pitch shift by 2 ^ (semitones / 12) from the next block on; `tonality_limit` is a
    // fraction of the sample rate, 0 for none.
    void SetTransposeSemitones(float semitones, float tonality_limit = 0.0f);

    // Forgets the history; keeps the preset and the transposition.
    void Reset();

    // Frames of delay; their sum is the input to process (and output to drop) so that the
    // output lines up with the input.
    int InputLatency() const;
    int OutputLatency() const;

    // `input_frames` frames in, exactly `output_frames` frames out, one pointer per channel.
    // The ratio of the two sets the time stretch.
    void Process(const float* const* input, int input_frames, float* const* output,
                 int output_frames);
    // After a reset: `frames` input frames fill the kit's delay at `speed` (input frames per
    // output frame), and what comes out before input frame `lead_in` is dropped, so the next
    // frame handed out is that one. The first `lead_in` frames are what precedes it in the
    // source: with them the stretcher starts with a history and the sound at full level (from
    // silence alone it fades in over some 20 ms, and after a reset deeper, to -29 dB).
    // PreRollFrames says how many frames the delay takes at that speed beyond the lead-in, and
    // LeadInFrames how much of what precedes is worth giving.
    int PreRollFrames(double speed) const;
    int LeadInFrames() const;
    void PreRoll(const float* const* input, int frames, double speed, int lead_in = 0);
    // After the last input: brings the rest of it out (silence goes in behind it) and hands
    // out up to `max_frames` of it. Returns the frames written, 0 once all has come out.
    int Flush(float* const* output, int max_frames);

    // Input frames given since the last reset (the silence of Flush not counted).
    int64_t InputFrames() const { return input_frames_; }
    // Where in the input (frames since the last reset, with fractions) the next frame handed
    // out stands; negative while the silence reserve in front of the first frame plays.
    double NextOutputPosition() const;

    int Channels() const { return channels_; }
    int SampleRate() const { return sample_rate_; }
    StretchPresetSizes Sizes() const { return sizes_; }
    int EngineVersion() const;  // 3 = finer, 2 = faster, 0 = not configured
    double PitchScale() const { return pitch_scale_; }
    TimbreMapping Timbre() const { return timbre_; }
    // Frames made up of silence because the stretcher had not produced enough yet.
    int64_t UnderrunFrames() const { return underrun_frames_; }
    // Output frames waiting inside the kit.
    int QueuedFrames() const { return fifo_frames_; }

private:
    // A run of output frames, from fifo index `first` on, standing `step` input frames apart
    // from input position `position` on.
    struct Segment {
        int64_t first;
        double position;
        double step;
    };

    bool Configure(int channels, float sample_rate, StretchPresetSizes sizes, bool finer);
    void ApplyPitch();
    void Prime();
    int ReserveFor(double pitch_scale) const;
    void Retrieve();
    void SetRatio(double ratio);
    void TakeFifo(float* const* output, int frames);  // output null: dropped
    void AddSegment(int64_t first, double position, double step);
    double PositionOf(int64_t index) const;
    // Waiting frames that stand before input position `position`.
    int FramesBefore(double position) const;

    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
    int channels_ = 0;
    int sample_rate_ = 0;
    bool finer_ = true;
    StretchPresetSizes sizes_;
    double pitch_scale_ = 1.0;
    TimbreMapping timbre_;
    double time_ratio_ = 1.0;
    int reserve_ = 0;  // frames of silence queued at a reset: the room the stretcher needs
    int start_pad_ = 0;
    int base_delay_ = 0;   // start delay at pitch 1
    int64_t discard_ = 0;  // stretcher output still to drop after a reset (its start delay)
    int64_t underrun_frames_ = 0;
    // Input positions of the output: fifo indexes count every frame pushed since the reset.
    int64_t input_frames_ = 0;
    int64_t pushed_ = 0;
    int64_t taken_ = 0;
    double next_position_ = 0.0;  // of the next frame the stretcher gives
    std::vector<Segment> segments_;

    // Output waiting to be taken, one ring per channel.
    std::vector<std::vector<float>> fifo_;
    int fifo_capacity_ = 0;
    int fifo_read_ = 0;
    int fifo_frames_ = 0;
    std::vector<std::vector<float>> scratch_;  // retrieve target, one per channel
    std::vector<float*> scratch_ptrs_;
    std::vector<float*> shifted_ptrs_;
    std::vector<const float*> input_ptrs_;
    std::vector<float> zeros_;
    std::vector<const float*> zero_ptrs_;

    void GrowFifo(int frames);
    void PushFifo(float* const* data, int frames);
};

}  // namespace lumen::tempo
