#include "audio/tempo_stream.h"

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>

#include "audio/channel.h"

namespace lumen::audio::detail {

namespace {
constexpr int64_t kInputFrames = 2048;
constexpr double kGlideSeconds = 0.005;  // a change of pitch or rate spreads over this
}  // namespace

TempoProducer::TempoProducer(std::shared_ptr<Channel> source)
    : source_(std::move(source)),
      touch_(std::make_unique<soundtouch::SoundTouch>()),
      channels_(source_->channels()),
      source_rate_(static_cast<float>(source_->info().freq)),
      input_(static_cast<size_t>(kInputFrames * channels_)),
      transposer_(channels_, std::lround(kGlideSeconds * source_->info().freq)),
      stretched_(static_cast<size_t>(kInputFrames * channels_)),
      freq_(source_rate_) {
    touch_->setChannels(static_cast<unsigned>(channels_));
    touch_->setSampleRate(static_cast<unsigned>(source_->info().freq));
    ApplyOptions();
    source_cursor_ = static_cast<double>(source_->PositionFrames());
    origin_ = source_cursor_;
}

TempoProducer::~TempoProducer() = default;

double TempoProducer::TouchTempo() const {
    return (1.0 + tempo_ / 100.0) / std::pow(2.0, pitch_ / 12.0);
}

double TempoProducer::Step() const {
    return std::pow(2.0, pitch_ / 12.0) * freq_ / source_rate_;
}

double TempoProducer::GrainLead() const {
    // SoundTouch plays the source in sequences, each at normal speed from where the tempo has
    // got to: within one the cursor runs ahead of (or behind) what is heard, by half a
    // sequence times (tempo - 1) on average. The first sequence after a start or a seek begins
    // where the cursor does, so the correction grows over it.
    const double tempo = TouchTempo();
    const double sequence = touch_->getSetting(SETTING_NOMINAL_OUTPUT_SEQUENCE);
    if (sequence <= 0 || tempo == 1.0 || source_done_) return 0.0;
    double into = std::clamp((source_cursor_ - origin_) / (sequence * tempo), 0.0, 1.0);
    // The last one ends with the source, so it shrinks over that too.
    const int64_t length = source_->LengthFrames();
    if (length > 0)
        into = std::min(into, std::max(0.0, (length - source_cursor_) / (sequence * tempo)));
    return into * sequence * (tempo - 1.0) / 2.0;
}

void TempoProducer::ApplyOptions() {
    touch_->setTempo(TouchTempo());
    touch_->setSetting(SETTING_USE_AA_FILTER, use_aa_filter_ ? 1 : 0);
    touch_->setSetting(SETTING_AA_FILTER_LENGTH, aa_filter_length_);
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
    block.source_frame = static_cast<int64_t>(std::llround(source_cursor_ - GrainLead()));
    block.source_per_frame = (1.0 + tempo_ / 100.0) * freq_ / source_rate_;
    while (block.frames < frames && !detached_) {
        const int64_t ready = static_cast<int64_t>(pending_.size() - pending_at_) / channels_;
        if (ready > 0) {
            const int64_t n = std::min(ready, frames - block.frames);
            std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pending_at_), n * channels_,
                        out + block.frames * channels_);
            pending_at_ += static_cast<size_t>(n * channels_);
            block.frames += n;
            if (pending_at_ == pending_.size()) {
                pending_.clear();
                pending_at_ = 0;
            }
            continue;
        }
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
        const int64_t got = source_->ReadDecoded(input_.data(), kInputFrames, &ended);
        if (got > 0) touch_->putSamples(input_.data(), static_cast<unsigned>(got));
        if (ended)
            source_done_ = true;
        else if (got == 0)
            break;  // the source has nothing ready yet
    }
    block.ended =
        detached_ || (transposer_flushed_ && pending_.empty() && touch_->numSamples() == 0);
    source_cursor_ += block.frames * block.source_per_frame;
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
    source_cursor_ = static_cast<double>(frame);
    origin_ = source_cursor_;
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
            touch_->setSetting(SETTING_USE_AA_FILTER, use_aa_filter_ ? 1 : 0);
            return true;
        case kAttribTempoAaFilterLength:
            if (!(value >= 8 && value <= 128)) break;
            aa_filter_length_ = whole(value);
            touch_->setSetting(SETTING_AA_FILTER_LENGTH, aa_filter_length_);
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
