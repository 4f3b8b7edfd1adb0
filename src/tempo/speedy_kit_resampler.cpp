/*
 * Streaming resampler for interleaved float frames, used for the speed-up kit's pitch and rate.
 * Each output frame is a weighted sum of 2 × half_taps_ input frames around a fractional read
 * position that advances by `factor_` per output. The weights come from a table of windowed-sinc
 * rows, with linear interpolation between neighbouring rows. Process appends input to `history_`
 * and calls Produce, which emits every frame whose taps are all present and then drops input no
 * later frame can reach. SetFactor rebuilds the table and may widen the kernel. Flush pads with
 * silence, emits the tail and calls Reset.
 */
#include "tempo/speedy_kit_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace lumen::tempo::speedy {

namespace {

constexpr double kPassband = 0.95;  // of the lower Nyquist frequency
constexpr int kMinHalfTaps = 8;
constexpr int kMaxHalfTaps = 64;
constexpr int kPiece = 4096;  // input frames taken at a time

// Hann-windowed sinc, zero from half_taps_ away onwards; `cutoff` scales both the sinc's width and
// its height, so a lower cutoff gives a wider low-pass.
double Kernel(double distance, double cutoff, int half_taps) {
    const double u = distance / half_taps;
    if (std::fabs(u) >= 1.0) return 0.0;
    const double window = 0.5 * (1.0 + std::cos(std::numbers::pi * u));
    const double x = std::numbers::pi * cutoff * distance;
    const double sinc = std::fabs(x) < 1e-9 ? 1.0 : std::sin(x) / x;
    return cutoff * sinc * window;
}

}  // namespace

// BuildTable must run before Reset, because Reset sizes the leading silence by half_taps_.
Resampler::Resampler(int channels) : channels_(std::max(1, channels)) {
    frame_.assign(channels_, 0.0f);
    history_.reserve(static_cast<size_t>(kPiece + 4 * kMaxHalfTaps) * channels_);
    BuildTable();
    Reset();
}

void Resampler::SetFactor(double factor) {
    // Rejects zero, negatives and NaN, and skips the rebuild when the factor is unchanged.
    if (!(factor > 0.0) || factor == factor_) return;
    const int old_half_taps = half_taps_;
    factor_ = factor;
    BuildTable();
    // A wider kernel looks further back: give it silence there rather than losing input.
    const int grow = half_taps_ - old_half_taps;
    if (grow > 0) {
        history_.insert(history_.begin(), static_cast<size_t>(grow) * channels_, 0.0f);
        history_frames_ += grow;
        // Moving the position with the prepended frames keeps it on the same input frame.
        position_ += grow;
    }
}

void Resampler::BuildTable() {
    // Below the lower of the two Nyquist frequencies. For example, factor 2 gives cutoff 0.475 and
    // half_taps_ = ceil(8 / 0.475) = 17. Factor 1 gives 0.95 and 9 taps. Factor 8 would need 68
    // and is clamped to 64.
    const double cutoff = kPassband * std::min(1.0, 1.0 / factor_);
    half_taps_ =
        std::clamp(static_cast<int>(std::ceil(kMinHalfTaps / cutoff)), kMinHalfTaps, kMaxHalfTaps);
    const int taps = 2 * half_taps_;
    // The extra row p = kPhases lets Produce interpolate between row 255 and the next row.
    table_.assign(static_cast<size_t>(kPhases + 1) * taps, 0.0f);
    for (int p = 0; p <= kPhases; ++p) {
        const double fraction = static_cast<double>(p) / kPhases;
        double sum = 0.0;
        float* row = table_.data() + static_cast<size_t>(p) * taps;
        for (int k = 0; k < taps; ++k) {
            row[k] =
                static_cast<float>(Kernel(k - (half_taps_ - 1) - fraction, cutoff, half_taps_));
            sum += row[k];
        }
        for (int k = 0; k < taps; ++k) row[k] = static_cast<float>(row[k] / sum);  // unit gain
    }
}

void Resampler::Reset() {
    // Silence in front so the first output frame sits on the first input frame.
    history_.assign(static_cast<size_t>(half_taps_) * channels_, 0.0f);
    history_frames_ = half_taps_;
    position_ = half_taps_;
}

void Resampler::Process(const float* interleaved, int frames, SampleQueue* out) {
    for (int done = 0; done < frames;) {
        const int piece = std::min(kPiece, frames - done);
        history_.insert(history_.end(), interleaved + static_cast<size_t>(done) * channels_,
                        interleaved + static_cast<size_t>(done + piece) * channels_);
        history_frames_ += piece;
        done += piece;
        Produce(out);
    }
}

void Resampler::Produce(SampleQueue* out) {
    const int taps = 2 * half_taps_;
    for (;;) {
        const int index = static_cast<int>(position_);
        // Taps run from index - (half_taps_ - 1) to index + half_taps_.
        if (index + half_taps_ >= history_frames_) break;
        // For example, position 10.3 gives index 10, phase 76.8, row 76 and mix 0.8: the weights
        // are 80% of the way from row 76 to row 77.
        const double phase = (position_ - index) * kPhases;
        const int row = static_cast<int>(phase);
        const float mix = static_cast<float>(phase - row);
        const float* a = table_.data() + static_cast<size_t>(row) * taps;
        const float* b = a + taps;
        const float* first =
            history_.data() + static_cast<size_t>(index - (half_taps_ - 1)) * channels_;
        std::fill(frame_.begin(), frame_.end(), 0.0f);
        for (int k = 0; k < taps; ++k) {
            const float weight = a[k] + mix * (b[k] - a[k]);
            const float* sample = first + static_cast<size_t>(k) * channels_;
            for (int c = 0; c < channels_; ++c) frame_[c] += weight * sample[c];
        }
        out->push_back(frame_.data(), channels_);
        position_ += factor_;
    }
    // Drop input no later output frame can reach.
    const int keep_from = std::max(0, static_cast<int>(position_) - (half_taps_ - 1));
    const int drop = std::min(keep_from, history_frames_);
    if (drop > 0) {
        history_.erase(history_.begin(), history_.begin() + static_cast<size_t>(drop) * channels_);
        history_frames_ -= drop;
        position_ -= drop;
    }
}

void Resampler::Flush(SampleQueue* out) {
    // With half_taps_ + 1 silent frames appended, every position up to the last real frame has its
    // full lookahead, so Produce can emit it.
    history_.insert(history_.end(), static_cast<size_t>(half_taps_ + 1) * channels_, 0.0f);
    history_frames_ += half_taps_ + 1;
    Produce(out);
    // Leftover history and any fractional position are discarded.
    Reset();
}

}  // namespace lumen::tempo::speedy
