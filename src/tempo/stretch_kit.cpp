#include "tempo/stretch_kit.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace lumen::tempo {

namespace {

using RubberBand::RubberBandStretcher;

// Input is handed to the stretcher in pieces of at most this many frames, with the output
// collected after each, so its internal buffers stay the size they were given at the start.
constexpr int kChunk = 1024;
// Blocks shorter than this (the tail of a file) keep the current ratio: their rounded
// in/out ratio says little about the wanted stretch.
constexpr int kMinRatioBlock = 256;
// Room for output beyond the silence reserve before the ring has to grow.
constexpr int kFifoHeadroom = 32768;
// Runs of output positions kept: one per ratio in use between the input and what is taken.
constexpr size_t kSegmentCapacity = 64;
// Silence pushed through at the end, at most, to bring the last input out.
constexpr int kMaxFlushChunks = 256;

}  // namespace

StretchPresetSizes DefaultPresetSizes(float sample_rate) {
    const int rate = static_cast<int>(sample_rate);
    return {static_cast<int>(0.12 * rate), static_cast<int>(0.03 * rate), false};
}

StretchPresetSizes CheaperPresetSizes(float sample_rate) {
    const int rate = static_cast<int>(sample_rate);
    return {static_cast<int>(0.1 * rate), static_cast<int>(0.04 * rate), true};
}

TimbreMapping MapTonalityLimit(float tonality_limit) {
    TimbreMapping mapping;
    if (!(tonality_limit > 0.0f)) return mapping;
    // A limit at the Nyquist frequency (0.5) leaves nothing above it to keep.
    const double weight = 1.0 - std::min(1.0, static_cast<double>(tonality_limit) / 0.5);
    mapping.formant_weight = weight;
    mapping.preserve_formants = weight > 0.0;
    return mapping;
}

StretchKit::StretchKit() = default;
StretchKit::~StretchKit() = default;

bool StretchKit::PresetDefault(int channels, float sample_rate) {
    return Configure(channels, sample_rate, DefaultPresetSizes(sample_rate), true);
}

bool StretchKit::PresetCheaper(int channels, float sample_rate) {
    return Configure(channels, sample_rate, CheaperPresetSizes(sample_rate), false);
}

bool StretchKit::Configure(int channels, float sample_rate, StretchPresetSizes sizes, bool finer) {
    stretcher_.reset();
    channels_ = 0;
    const int rate = static_cast<int>(sample_rate);
    if (channels <= 0 || rate <= 0) return false;

    // The output stays on the caller's thread (no worker threads), channels are stretched
    // together so a centred voice stays centred, and the finer engine gets the pitch method
    // that allows the transposition to change while playing without a jump. (With its standard
    // window the finer engine dips by 9 to 14 dB for 5 to 8 ms at rare moments of a rising tone,
    // whatever the block size; the short window does not, but resolves low notes more coarsely.)
    RubberBandStretcher::Options options = RubberBandStretcher::OptionProcessRealTime |
                                           RubberBandStretcher::OptionThreadingNever |
                                           RubberBandStretcher::OptionChannelsTogether;
    if (finer) {
        options |= RubberBandStretcher::OptionEngineFiner |
                   RubberBandStretcher::OptionPitchHighConsistency;
    } else {
        options |=
            RubberBandStretcher::OptionEngineFaster | RubberBandStretcher::OptionPitchHighSpeed;
    }
    try {
        stretcher_ = std::make_unique<RubberBandStretcher>(static_cast<size_t>(rate),
                                                           static_cast<size_t>(channels), options);
    } catch (...) {
        stretcher_.reset();
        return false;
    }
    stretcher_->setMaxProcessSize(kChunk);
    channels_ = channels;
    sample_rate_ = rate;
    finer_ = finer;
    sizes_ = sizes;
    time_ratio_ = 1.0;
    pitch_scale_ = 1.0;
    timbre_ = {};
    underrun_frames_ = 0;

    base_delay_ = static_cast<int>(stretcher_->getStartDelay());
    reserve_ = ReserveFor(1.0);

    fifo_.assign(channels, {});
    fifo_capacity_ = 0;
    fifo_read_ = 0;
    fifo_frames_ = 0;
    GrowFifo(reserve_ + kFifoHeadroom);
    scratch_.assign(channels, std::vector<float>(kFifoHeadroom));
    scratch_ptrs_.resize(channels);
    shifted_ptrs_.resize(channels);
    input_ptrs_.resize(channels);
    for (int c = 0; c < channels; ++c) scratch_ptrs_[c] = scratch_[c].data();
    zeros_.assign(kChunk, 0.0f);
    zero_ptrs_.assign(channels, zeros_.data());
    segments_.reserve(kSegmentCapacity);

    Prime();
    return true;
}

int StretchKit::EngineVersion() const {
    return stretcher_ ? stretcher_->getEngineVersion() : 0;
}

void StretchKit::SetTransposeSemitones(float semitones, float tonality_limit) {
    pitch_scale_ = std::pow(2.0, static_cast<double>(semitones) / 12.0);
    timbre_ = MapTonalityLimit(tonality_limit);
    ApplyPitch();
}

void StretchKit::ApplyPitch() {
    if (!stretcher_) return;
    stretcher_->setPitchScale(pitch_scale_);
    stretcher_->setFormantOption(timbre_.preserve_formants
                                     ? RubberBandStretcher::OptionFormantPreserved
                                     : RubberBandStretcher::OptionFormantShifted);
    if (finer_) {
        // 0 lets the option decide (shifted or fully kept); a partial weight needs a scale.
        const bool partial = timbre_.formant_weight > 0.0 && timbre_.formant_weight < 1.0;
        stretcher_->setFormantScale(partial ? std::pow(pitch_scale_, -timbre_.formant_weight)
                                            : 0.0);
    }
}

void StretchKit::Reset() {
    if (!stretcher_) return;
    stretcher_->reset();
    Prime();
}

int StretchKit::ReserveFor(double pitch_scale) const {
    // Measured at 22.05 to 96 kHz, speeds 0.8 to 2: in real time the stretcher's output lags
    // its input by about 2.3 start delays (finer) or 4.4 (faster) at pitch 1, more when
    // transposing (finer: 3.3 at half pitch; faster: 5.7 at half, 9.5 at double pitch). Half a
    // delay of margin and one block for the caller's own blocks come on top.
    const double up = std::max(1.0, pitch_scale);
    const double down = std::max(1.0, 1.0 / pitch_scale);
    const double delays =
        finer_ ? 2.4 * std::sqrt(down) : 4.5 * std::pow(up, 1.1) * std::pow(down, 0.35);
    return static_cast<int>(std::ceil((delays + 0.5) * base_delay_)) + kChunk;
}

void StretchKit::Prime() {
    reserve_ = ReserveFor(pitch_scale_);
    // Silence in front so the first real frames are fully analysed, and the matching output
    // dropped; the reserve of silence keeps exact-count output going while the stretcher
    // still gathers input.
    start_pad_ = std::min(static_cast<int>(stretcher_->getPreferredStartPad()), reserve_);
    int left = start_pad_;
    while (left > 0) {
        const int piece = std::min(left, kChunk);
        stretcher_->process(zero_ptrs_.data(), static_cast<size_t>(piece), false);
        left -= piece;
    }
    discard_ = static_cast<int64_t>(stretcher_->getStartDelay());
    fifo_read_ = 0;
    fifo_frames_ = 0;
    GrowFifo(reserve_ + kFifoHeadroom);
    for (auto& ring : fifo_) std::fill(ring.begin(), ring.begin() + reserve_, 0.0f);
    fifo_frames_ = reserve_;
    // The reserve plays before the first input frame; what the stretcher gives after its start
    // delay lines up with the input from frame 0 on.
    input_frames_ = 0;
    taken_ = 0;
    pushed_ = reserve_;
    next_position_ = 0.0;
    segments_.clear();
    segments_.push_back({0, -static_cast<double>(reserve_), 1.0});
    Retrieve();
}

int StretchKit::InputLatency() const {
    return stretcher_ ? start_pad_ : 0;
}

int StretchKit::OutputLatency() const {
    return stretcher_ ? reserve_ - start_pad_ : 0;
}

void StretchKit::GrowFifo(int frames) {
    if (frames <= fifo_capacity_) return;
    const int capacity = std::max(frames, fifo_capacity_ * 2);
    for (auto& ring : fifo_) {
        std::vector<float> grown(capacity, 0.0f);
        for (int i = 0; i < fifo_frames_; ++i) {
            grown[i] = ring[(fifo_read_ + i) % fifo_capacity_];
        }
        ring.swap(grown);
    }
    fifo_read_ = 0;
    fifo_capacity_ = capacity;
}

void StretchKit::PushFifo(float* const* data, int frames) {
    GrowFifo(fifo_frames_ + frames);
    int write = (fifo_read_ + fifo_frames_) % fifo_capacity_;
    const int first = std::min(frames, fifo_capacity_ - write);
    for (int c = 0; c < channels_; ++c) {
        std::memcpy(fifo_[c].data() + write, data[c], sizeof(float) * first);
        std::memcpy(fifo_[c].data(), data[c] + first, sizeof(float) * (frames - first));
    }
    fifo_frames_ += frames;
}

void StretchKit::Retrieve() {
    const int room = static_cast<int>(scratch_.front().size());
    for (int available = stretcher_->available(); available > 0;
         available = stretcher_->available()) {
        const int got =
            static_cast<int>(stretcher_->retrieve(scratch_ptrs_.data(), std::min(available, room)));
        if (got <= 0) break;
        int skip = 0;
        if (discard_ > 0) {
            skip = static_cast<int>(std::min<int64_t>(discard_, got));
            discard_ -= skip;
        }
        if (got > skip) {
            for (int c = 0; c < channels_; ++c) shifted_ptrs_[c] = scratch_ptrs_[c] + skip;
            PushFifo(shifted_ptrs_.data(), got - skip);
            // Each frame out stands for 1 / ratio frames in.
            AddSegment(pushed_, next_position_, 1.0 / time_ratio_);
            pushed_ += got - skip;
            next_position_ += (got - skip) / time_ratio_;
        }
    }
}

void StretchKit::Process(const float* const* input, int input_frames, float* const* output,
                         int output_frames) {
    if (!stretcher_) {
        for (int c = 0; c < channels_; ++c) std::fill_n(output[c], output_frames, 0.0f);
        return;
    }
    if (input_frames >= kMinRatioBlock && output_frames > 0)
        SetRatio(static_cast<double>(output_frames) / input_frames);

    for (int done = 0; done < input_frames;) {
        const int piece = std::min(kChunk, input_frames - done);
        for (int c = 0; c < channels_; ++c) input_ptrs_[c] = input[c] + done;
        stretcher_->process(input_ptrs_.data(), static_cast<size_t>(piece), false);
        input_frames_ += piece;
        Retrieve();
        done += piece;
    }
    const int take = std::min(output_frames, fifo_frames_);
    TakeFifo(output, take);
    for (int c = 0; c < channels_; ++c)
        std::fill(output[c] + take, output[c] + output_frames, 0.0f);
    underrun_frames_ += output_frames - take;
}

int StretchKit::PreRollFrames(double speed) const {
    if (!stretcher_) return 0;
    return InputLatency() + static_cast<int>(std::ceil(OutputLatency() * std::max(speed, 0.0)));
}

int StretchKit::LeadInFrames() const {
    // The silence the stretcher would otherwise be primed with is its analysis reach: measured,
    // that much of the source before the first frame takes the fade-in away at speeds 0.5 to 3.
    return stretcher_ ? start_pad_ : 0;
}

void StretchKit::PreRoll(const float* const* input, int frames, double speed, int lead_in) {
    if (!stretcher_) return;
    // At the speed that follows, so the stretcher does not change its ratio with the start of
    // the sound inside it (which would shift every later frame against the input).
    if (speed > 0.0) SetRatio(1.0 / speed);
    for (int done = 0; done < frames;) {
        const int piece = std::min(kChunk, frames - done);
        for (int c = 0; c < channels_; ++c) input_ptrs_[c] = input[c] + done;
        stretcher_->process(input_ptrs_.data(), static_cast<size_t>(piece), false);
        input_frames_ += piece;
        Retrieve();
        done += piece;
    }
    TakeFifo(nullptr, FramesBefore(static_cast<double>(std::clamp(lead_in, 0, frames))));
}

void StretchKit::SetRatio(double ratio) {
    if (ratio == time_ratio_) return;
    stretcher_->setTimeRatio(ratio);
    time_ratio_ = ratio;
}

void StretchKit::TakeFifo(float* const* output, int take) {
    const int first = std::min(take, fifo_capacity_ - fifo_read_);
    for (int c = 0; output != nullptr && c < channels_; ++c) {
        std::memcpy(output[c], fifo_[c].data() + fifo_read_, sizeof(float) * first);
        std::memcpy(output[c] + first, fifo_[c].data(), sizeof(float) * (take - first));
    }
    fifo_read_ = (fifo_read_ + take) % fifo_capacity_;
    fifo_frames_ -= take;
    taken_ += take;
    while (segments_.size() >= 2 && segments_[1].first <= taken_)
        segments_.erase(segments_.begin());
}

int StretchKit::Flush(float* const* output, int max_frames) {
    if (!stretcher_) return 0;
    // Silence goes in until the stretcher has given out everything of the real input.
    for (int chunk = 0; chunk < kMaxFlushChunks && next_position_ < input_frames_; ++chunk) {
        stretcher_->process(zero_ptrs_.data(), static_cast<size_t>(kChunk), false);
        Retrieve();
    }
    const int take = std::min(max_frames, FramesBefore(static_cast<double>(input_frames_)));
    TakeFifo(output, take);
    return take;
}

void StretchKit::AddSegment(int64_t first, double position, double step) {
    if (!segments_.empty()) {
        const Segment& last = segments_.back();
        const double continued =
            last.position + static_cast<double>(first - last.first) * last.step;
        if (last.step == step && std::fabs(continued - position) < 1e-6) return;
    }
    // Only the oldest runs can go: they are behind what was taken long ago.
    if (segments_.size() == kSegmentCapacity) segments_.erase(segments_.begin());
    segments_.push_back({first, position, step});
}

double StretchKit::PositionOf(int64_t index) const {
    const Segment* segment = &segments_.front();
    for (const Segment& s : segments_) {
        if (s.first > index) break;
        segment = &s;
    }
    return segment->position + static_cast<double>(index - segment->first) * segment->step;
}

double StretchKit::NextOutputPosition() const {
    if (!stretcher_ || segments_.empty()) return 0.0;
    return PositionOf(taken_);
}

int StretchKit::FramesBefore(double position) const {
    if (segments_.empty()) return 0;
    // Positions rise with the index: the first waiting frame at or past `position` ends it.
    for (size_t i = 0; i < segments_.size(); ++i) {
        const Segment& s = segments_[i];
        const int64_t end = i + 1 < segments_.size() ? segments_[i + 1].first : pushed_;
        const int64_t from = std::max(s.first, taken_);
        if (from >= end) continue;
        const double at_end = s.position + static_cast<double>(end - 1 - s.first) * s.step;
        if (at_end < position) continue;
        const int64_t first_past =
            s.first + static_cast<int64_t>(std::ceil((position - s.position) / s.step));
        return static_cast<int>(std::clamp<int64_t>(first_past - taken_, 0, fifo_frames_));
    }
    return fifo_frames_;
}

}  // namespace lumen::tempo
