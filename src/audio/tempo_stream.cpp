#include "audio/tempo_stream.h"

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>

#include "audio/channel.h"

namespace lumen::audio::detail {

namespace {
constexpr int64_t kInputFrames = 2048;
constexpr double kGlideSeconds = 0.005;  // a change of pitch or rate spreads over this
// Frames given out in one block: positions are a straight line within a block, and the source
// time heard turns a corner at every sequence.
constexpr int64_t kRunFrames = 256;
// The position channels hold (frame - origin) * kTrackScale and kReferenceScale: some 120 dB
// below the quietest sound even hours in. Their ratio is the source frame:
// SoundTouch's slight loss of level (-0.004 dB) and the crossfades into the silence that ends
// the stream touch both alike.
constexpr double kTrackScale = 0x1p-60;
constexpr double kReferenceScale = 0x1p-40;
// SoundTouch's most channels: a source that leaves no room for the position channels goes
// without them, its position counted at the nominal speed.
constexpr int kMostTouchChannels = 16;
constexpr int kTrackChannels = 2;
}  // namespace

TempoProducer::TempoProducer(std::shared_ptr<Channel> source)
    : source_(std::move(source)),
      touch_(std::make_unique<soundtouch::SoundTouch>()),
      channels_(source_->channels()),
      touch_channels_(channels_ + kTrackChannels <= kMostTouchChannels ? channels_ + kTrackChannels
                                                                       : channels_),
      source_rate_(static_cast<float>(source_->info().freq)),
      decoded_(static_cast<size_t>(kInputFrames * channels_)),
      input_(static_cast<size_t>(kInputFrames * touch_channels_)),
      transposer_(touch_channels_, std::lround(kGlideSeconds * source_->info().freq)),
      stretched_(static_cast<size_t>(kInputFrames * touch_channels_)),
      freq_(source_rate_) {
    touch_->setChannels(static_cast<unsigned>(touch_channels_));
    touch_->setSampleRate(static_cast<unsigned>(source_->info().freq));
    ApplyOptions();
    read_frame_ = source_->PositionFrames();
    origin_ = read_frame_;
    next_frame_ = static_cast<double>(read_frame_);
}

TempoProducer::~TempoProducer() = default;

double TempoProducer::TouchTempo() const {
    return (1.0 + tempo_ / 100.0) / std::pow(2.0, pitch_ / 12.0);
}

double TempoProducer::Step() const {
    return std::pow(2.0, pitch_ / 12.0) * freq_ / source_rate_;
}

std::optional<double> TempoProducer::TrackFrame(const float* frame) const {
    const double track = frame[channels_];
    const double reference = frame[channels_ + 1];
    // Nothing but the silence after the end has no reference left.
    if (!(reference > 0.25 * kReferenceScale)) return std::nullopt;
    return track / reference * (kReferenceScale / kTrackScale) + static_cast<double>(origin_);
}

int64_t TempoProducer::TakePending(float* out, int64_t frames, ProducedBlock* block) {
    const int64_t ready = static_cast<int64_t>(pending_.size() - pending_at_) / touch_channels_;
    const int64_t n = std::min(ready, frames);
    const float* from = pending_.data() + pending_at_;
    float* to = out + block->frames * channels_;
    for (int64_t i = 0; i < n; ++i, from += touch_channels_, to += channels_)
        std::copy_n(from, channels_, to);
    if (n > 0 && block->frames == 0) {
        double first = next_frame_;
        double step = (1.0 + tempo_ / 100.0) * freq_ / source_rate_;
        if (tracked()) {
            // The block's first frame and the slope to its last, from the position channel.
            const float* frames_in = pending_.data() + pending_at_;
            const std::optional<double> from = TrackFrame(frames_in);
            const std::optional<double> to = TrackFrame(frames_in + (n - 1) * touch_channels_);
            if (from) first = *from;
            step = from && to && n > 1 ? (*to - first) / static_cast<double>(n - 1) : last_step_;
        }
        block->source_frame = static_cast<int64_t>(std::llround(first));
        block->source_per_frame = last_step_ = step;
    }
    if (n > 0)
        next_frame_ = static_cast<double>(block->source_frame) +
                      static_cast<double>(block->frames + n) * block->source_per_frame;
    pending_at_ += static_cast<size_t>(n * touch_channels_);
    block->frames += n;
    if (pending_at_ == pending_.size()) {
        pending_.clear();
        pending_at_ = 0;
    }
    return n;
}

void TempoProducer::ApplyOptions() {
    touch_->setTempo(TouchTempo());
    // SoundTouch's rate stays 1 here (pitch and rate are the band-limited resampling after it),
    // and at rate 1 its anti-alias filter passes every frequency within 0.002 dB: it only costs
    // time, beyond two channels more than the stretch itself. The anti-alias settings are kept
    // and reported all the same.
    touch_->setSetting(SETTING_USE_AA_FILTER, 0);
    touch_->setSetting(SETTING_USE_QUICKSEEK, quick_algorithm_ ? 1 : 0);
    touch_->setSetting(SETTING_SEQUENCE_MS, sequence_ms_);  // 0: SoundTouch chooses
    touch_->setSetting(SETTING_SEEKWINDOW_MS, seek_window_ms_);
    touch_->setSetting(SETTING_OVERLAP_MS, overlap_ms_);
}

void TempoProducer::Transpose() {
    const auto chunk = static_cast<unsigned>(kInputFrames);
    for (unsigned got; (got = touch_->receiveSamples(stretched_.data(), chunk)) > 0;)
        transposer_.Process(stretched_.data(), got, Step(), &pending_);
}

ProducedBlock TempoProducer::Produce(float* out, int64_t frames) {
    ProducedBlock block;
    frames = std::min(frames, kRunFrames);
    while (block.frames < frames && !detached_) {
        if (TakePending(out, frames - block.frames, &block) > 0) continue;
        if (touch_->numSamples() > 0) {
            Transpose();
            continue;
        }
        if (source_done_) {
            if (!flushed_) {
                touch_->flush();
                flushed_ = true;
            } else if (!transposer_flushed_) {
                transposer_.Flush(&pending_);
                transposer_flushed_ = true;
            } else {
                break;
            }
            continue;
        }
        bool ended = false;
        const int64_t got = source_->ReadDecoded(decoded_.data(), kInputFrames, &ended);
        for (int64_t i = 0; i < got; ++i) {
            float* frame = input_.data() + i * touch_channels_;
            std::copy_n(decoded_.data() + i * channels_, channels_, frame);
            if (tracked()) {
                frame[channels_] = static_cast<float>(
                    static_cast<double>(read_frame_ + i - origin_) * kTrackScale);
                frame[channels_ + 1] = static_cast<float>(kReferenceScale);
            }
        }
        read_frame_ += got;
        if (got > 0) touch_->putSamples(input_.data(), static_cast<unsigned>(got));
        if (ended)
            source_done_ = true;
        else if (got == 0)
            break;  // the source has nothing ready yet
    }
    block.ended =
        detached_ || (transposer_flushed_ && pending_.empty() && touch_->numSamples() == 0);
    if (block.frames == 0) {
        block.source_frame = static_cast<int64_t>(std::llround(next_frame_));
        block.source_per_frame = last_step_;
    } else if (block.ended && !detached_) {
        // SoundTouch cuts its last sequence short; once the last frame is heard, so is the
        // whole source.
        block.source_per_frame =
            std::max(0.0, static_cast<double>(read_frame_ - block.source_frame)) / block.frames;
        next_frame_ = static_cast<double>(read_frame_);
    }
    return block;
}

bool TempoProducer::Seek(int64_t frame) {
    const int64_t length = source_->LengthFrames();
    if (length >= 0 && frame > length) {
        SetLastError(kErrorPosition);
        return false;
    }
    if (!source_->SetPositionFrames(frame)) return false;
    touch_->clear();
    transposer_.Reset();
    pending_.clear();
    pending_at_ = 0;
    source_done_ = false;
    flushed_ = false;
    transposer_flushed_ = false;
    read_frame_ = frame;
    origin_ = frame;
    next_frame_ = static_cast<double>(frame);
    return true;
}

int64_t TempoProducer::LengthFrames() const {
    return source_->LengthFrames();
}

double TempoProducer::BitrateKbps() const {
    float kbps = 0;
    return source_->GetAttribute(kAttribBitrate, &kbps) ? kbps : 0.0;
}

bool TempoProducer::SetAttribute(uint32_t attrib, float value) {
    const auto whole = [](float v) { return static_cast<int>(std::lround(v)); };
    switch (attrib) {
        case kAttribTempo:
            if (!(value >= -95 && value <= 5000)) break;
            tempo_ = value;
            touch_->setTempo(TouchTempo());
            return true;
        case kAttribTempoPitch:
            if (!(value >= -60 && value <= 60)) break;
            pitch_ = value;
            touch_->setTempo(TouchTempo());
            return true;
        case kAttribTempoFreq:
            if (value == 0) value = source_rate_;
            if (!(value >= source_rate_ * 0.05f && value <= source_rate_ * 50)) break;
            freq_ = value;
            return true;
        case kAttribTempoUseAaFilter:
            use_aa_filter_ = value != 0;
            return true;
        case kAttribTempoAaFilterLength:
            if (!(value >= 8 && value <= 128)) break;
            aa_filter_length_ = whole(value);
            return true;
        case kAttribTempoUseQuickAlgorithm:
            quick_algorithm_ = value != 0;
            touch_->setSetting(SETTING_USE_QUICKSEEK, quick_algorithm_ ? 1 : 0);
            return true;
        case kAttribTempoSequenceMs:
            if (!(value >= 0 && value <= 1000)) break;
            sequence_ms_ = whole(value);
            touch_->setSetting(SETTING_SEQUENCE_MS, sequence_ms_);
            return true;
        case kAttribTempoSeekWindowMs:
            if (!(value >= 0 && value <= 1000)) break;
            seek_window_ms_ = whole(value);
            touch_->setSetting(SETTING_SEEKWINDOW_MS, seek_window_ms_);
            return true;
        case kAttribTempoOverlapMs:
            if (!(value >= 0 && value <= 1000)) break;
            overlap_ms_ = whole(value);
            touch_->setSetting(SETTING_OVERLAP_MS, overlap_ms_);
            return true;
        case kAttribTempoPreventClick:
            prevent_click_ = value != 0;
            return true;
        default:
            SetLastError(kErrorIllegalType);
            return false;
    }
    SetLastError(kErrorIllegalParam);
    return false;
}

bool TempoProducer::GetAttribute(uint32_t attrib, float* value) const {
    switch (attrib) {
        case kAttribTempo:
            *value = tempo_;
            return true;
        case kAttribTempoPitch:
            *value = pitch_;
            return true;
        case kAttribTempoFreq:
            *value = freq_;
            return true;
        case kAttribTempoUseAaFilter:
            *value = use_aa_filter_ ? 1.0f : 0.0f;
            return true;
        case kAttribTempoAaFilterLength:
            *value = static_cast<float>(aa_filter_length_);
            return true;
        case kAttribTempoUseQuickAlgorithm:
            *value = quick_algorithm_ ? 1.0f : 0.0f;
            return true;
        case kAttribTempoSequenceMs:
            *value = static_cast<float>(sequence_ms_);
            return true;
        case kAttribTempoSeekWindowMs:
            *value = static_cast<float>(seek_window_ms_);
            return true;
        case kAttribTempoOverlapMs:
            *value = static_cast<float>(overlap_ms_);
            return true;
        case kAttribTempoPreventClick:
            *value = prevent_click_ ? 1.0f : 0.0f;
            return true;
        default:
            SetLastError(kErrorIllegalType);
            return false;
    }
}

}  // namespace lumen::audio::detail
