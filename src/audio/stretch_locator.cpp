#include "audio/stretch_locator.h"

#include <algorithm>
#include <cmath>

namespace lumen::audio::detail {

namespace {
// Past the crossfade's computed length: the probe then falls within the run.
constexpr int64_t kMargin = 8;
}  // namespace

StretchLocator::StretchLocator(int channels)
    : channels_(channels), history_(static_cast<size_t>(kCapacity * channels)) {}

void StretchLocator::Reset(int64_t frame) {
    first_ = next_ = frame;
    in_run_ = false;
    run_ = frame;
    run_left_ = 0;
    last_ = steady_ = static_cast<double>(frame);
}

void StretchLocator::Remember(const float* frames, int64_t count) {
    while (count > 0) {
        // Up to the end of the ring at a time.
        const int64_t at = next_ & (kCapacity - 1);
        const int64_t n = std::min(count, kCapacity - at);
        std::copy_n(frames, n * channels_, history_.data() + at * channels_);
        frames += n * channels_;
        next_ += n;
        count -= n;
    }
}

bool StretchLocator::Same(const float* given, int64_t frame) const {
    const float* held = At(frame);
    for (int c = 0; c < channels_; ++c)
        if (given[c] != held[c]) return false;
    return true;
}

int64_t StretchLocator::Find(const float* given, double expected, int64_t wander) const {
    const int64_t low = Oldest();
    const int64_t high = next_ - kMatch;  // the last frame a match can start at
    if (high < low) return -1;
    const int64_t centre = std::clamp(static_cast<int64_t>(std::llround(expected)), low, high);
    const auto matches = [&](int64_t at) {
        for (int64_t i = 0; i < kMatch; ++i)
            if (!Same(given + i * channels_, at + i)) return false;
        return true;
    };
    for (int64_t d = 0; d <= wander; ++d) {
        if (centre + d <= high && matches(centre + d)) return centre + d;
        if (d > 0 && centre - d >= low && matches(centre - d)) return centre - d;
        if (centre + d > high && centre - d < low) break;
    }
    return -1;
}

StretchLocator::Sequence StretchLocator::SequenceOf(double speed, int64_t run, int overlap_ms,
                                                    int seek_window_ms, double rate) {
    const auto frames = [rate](int ms) {
        return static_cast<int64_t>(static_cast<double>(ms) * rate / 1000.0);
    };
    Sequence sequence;
    sequence.speed = speed;
    sequence.run = run;
    sequence.crossfade = frames(overlap_ms);
    // Within a sequence the source runs at normal speed, away from the steady count; its start
    // is chosen within the seek window.
    sequence.wander = std::llround(std::fabs(speed - 1.0) * static_cast<double>(run)) +
                      2 * frames(seek_window_ms) + 2 * sequence.crossfade + 64;
    return sequence;
}

int64_t StretchLocator::Locate(const float* frames, int64_t count, const Sequence& sequence,
                               bool final, std::vector<double>* positions) {
    int64_t k = 0;
    while (k < count) {
        const float* frame = frames + k * channels_;
        if (in_run_ && run_left_ > 0 && Held(run_) && Same(frame, run_)) {
            // The run goes on as far as its frames agree.
            const int64_t most = std::min({count - k, run_left_, next_ - run_});
            int64_t n = 1;
            while (n < most && Same(frame + n * channels_, run_ + n)) ++n;
            const size_t at = positions->size();
            positions->resize(at + static_cast<size_t>(n));
            for (int64_t i = 0; i < n; ++i)
                (*positions)[at + static_cast<size_t>(i)] = static_cast<double>(run_ + i);
            run_ += n;
            run_left_ -= n;
            last_ = static_cast<double>(run_ - 1);
            steady_ += static_cast<double>(n) * sequence.speed;
            k += n;
            continue;
        }
        // The run has ended in a crossfade (or has lasted a sequence): the next run is looked
        // for just past where the crossfade would end, and traced back to its first frame.
        const bool fading = in_run_ && run_left_ > 0;
        const int64_t step = std::max<int64_t>(16, sequence.crossfade / 2);
        int64_t at = fading ? k + sequence.crossfade + kMargin : k;
        int64_t found = -1;
        for (; at + kMatch <= count; at += step) {
            const double expected = steady_ + static_cast<double>(at - k) * sequence.speed;
            found = Find(frames + at * channels_, expected, sequence.wander);
            if (found >= 0) break;
        }
        if (found < 0) {
            // A crossfade whose run comes with the next frames waits for them.
            if (!final && count - k <= sequence.crossfade + kMargin + kMatch + step) return k;
            // Nothing SoundTouch copied (the silence it ends with): the run that was heard last
            // goes on fading, or the steady count stands.
            double next = in_run_ ? static_cast<double>(run_) : steady_;
            const double pace = in_run_ ? 1.0 : sequence.speed;
            for (; k < count; ++k, next += pace) {
                positions->push_back(next);
                last_ = next;
                steady_ += sequence.speed;
            }
            in_run_ = false;
            return count;
        }
        while (at > k && found > Oldest() && Same(frames + (at - 1) * channels_, found - 1)) {
            --at;
            --found;
        }
        // The crossfade's frames go from the run that ended to the one found.
        const double from = in_run_ ? static_cast<double>(run_) : last_ + sequence.speed;
        const auto span = static_cast<double>(at - k + 1);
        for (int64_t i = k; i < at; ++i) {
            const double w = static_cast<double>(i - k + 1) / span;
            const double old_run = from + static_cast<double>(i - k);
            const double new_run = static_cast<double>(found - (at - i));
            positions->push_back((1.0 - w) * old_run + w * new_run);
        }
        k = at;
        in_run_ = true;
        run_ = found;
        run_left_ = sequence.run;
        steady_ = static_cast<double>(found);
    }
    return count;
}

}  // namespace lumen::audio::detail
