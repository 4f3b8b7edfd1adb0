// Which source frame each frame that SoundTouch gives out is. SoundTouch plays the source in
// sequences: each one a crossfade from the last, then a run of source frames copied as they are
// (at rate 1, the only rate it is given here), from a place chosen within its seek window. A
// run is found by looking for its frames among the source frames SoundTouch was given; the
// frames of a crossfade go from the end of one run to the start of the next.
//
// Where the sound cannot tell places apart (silence), a run is taken nearest to the steady
// count, which moves on at the tempo; a run is looked for anew after a sequence's length, so
// the count does not fall behind in a long silence.
#pragma once

#include <cstdint>
#include <vector>

namespace lumen::audio::detail {

class StretchLocator {
public:
    explicit StretchLocator(int channels);

    // A fresh start at source frame `frame` (the start or a seek): nothing remembered.
    void Reset(int64_t frame);
    // The next source frames, in the order they go into SoundTouch.
    void Remember(const float* frames, int64_t count);

    struct Sequence {
        double speed = 1;       // source frames per frame given out, on average
        int64_t run = 0;        // frames given out per sequence
        int64_t crossfade = 0;  // frames of a crossfade
        int64_t wander = 0;     // how far a run may start from the steady count, in frames
    };
    // The sequences SoundTouch makes at `speed` (its tempo) with its settings: `run` output
    // frames per sequence, crossfades of `overlap_ms`, a seek window of `seek_window_ms`.
    static Sequence SequenceOf(double speed, int64_t run, int overlap_ms, int seek_window_ms,
                               double rate);
    // Appends the source frame of each of the `count` frames given out by SoundTouch that it
    // can locate yet, and returns how many: a crossfade at the end whose run has not come yet
    // waits for the next call, unless this one is `final`.
    int64_t Locate(const float* frames, int64_t count, const Sequence& sequence, bool final,
                   std::vector<double>* positions);

private:
    static constexpr int64_t kCapacity = int64_t{1} << 18;  // frames remembered
    static constexpr int64_t kMatch = 8;                    // frames that must agree

    bool Held(int64_t frame) const { return frame >= Oldest() && frame < next_; }
    int64_t Oldest() const { return next_ - kCapacity > first_ ? next_ - kCapacity : first_; }
    const float* At(int64_t frame) const {
        return history_.data() + (frame & (kCapacity - 1)) * channels_;
    }
    bool Same(const float* given, int64_t frame) const;
    // The source frame nearest `expected` whose next kMatch frames are `given`'s; -1 if none
    // within `wander`.
    int64_t Find(const float* given, double expected, int64_t wander) const;

    const int channels_;
    std::vector<float> history_;
    int64_t first_ = 0;  // the first source frame since the last reset
    int64_t next_ = 0;   // the source frame remembered next
    bool in_run_ = false;
    int64_t run_ = 0;       // the source frame of the next frame while in a run
    int64_t run_left_ = 0;  // frames before the run is looked for anew
    double last_ = 0;       // the source frame of the last frame located
    double steady_ = 0;     // the steady count for the next frame
};

}  // namespace lumen::audio::detail
