#include "audio/tempo_stream.h"

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>

#include "audio/channel.h"

namespace lumen::audio::detail {

namespace {
constexpr int64_t kInputFrames = 2048;
}

TempoProducer::TempoProducer(std::shared_ptr<Channel> source)
    : source_(std::move(source)),
      touch_(std::make_unique<soundtouch::SoundTouch>()),
      channels_(source_->channels()),
      source_rate_(static_cast<float>(source_->info().freq)),
      input_(static_cast<size_t>(kInputFrames * channels_)),
      freq_(source_rate_) {
    touch_->setChannels(static_cast<unsigned>(channels_));
    touch_->setSampleRate(static_cast<unsigned>(source_->info().freq));
    ApplyOptions();
    source_cursor_ = static_cast<double>(source_->PositionFrames());
}

TempoProducer::~TempoProducer() = default;

void TempoProducer::ApplyOptions() {
    touch_->setTempoChange(tempo_);
    touch_->setPitchSemiTones(static_cast<double>(pitch_));
    touch_->setRate(freq_ / source_rate_);
    touch_->setSetting(SETTING_USE_AA_FILTER, use_aa_filter_ ? 1 : 0);
    touch_->setSetting(SETTING_AA_FILTER_LENGTH, aa_filter_length_);
    touch_->setSetting(SETTING_USE_QUICKSEEK, quick_algorithm_ ? 1 : 0);
    touch_->setSetting(SETTING_SEQUENCE_MS, sequence_ms_);  // 0: SoundTouch chooses
    touch_->setSetting(SETTING_SEEKWINDOW_MS, seek_window_ms_);
    touch_->setSetting(SETTING_OVERLAP_MS, overlap_ms_);
}

ProducedBlock TempoProducer::Produce(float* out, int64_t frames) {
    ProducedBlock block;
    block.source_frame = static_cast<int64_t>(std::llround(source_cursor_));
    block.source_per_frame = 1.0 / touch_->getInputOutputSampleRatio();
    while (block.frames < frames && !detached_) {
        if (touch_->numSamples() > 0) {
            const unsigned want =
                static_cast<unsigned>(std::min<int64_t>(frames - block.frames, 1 << 20));
            block.frames += touch_->receiveSamples(out + block.frames * channels_, want);
            continue;
        }
        if (source_done_) {
            if (flushed_) break;
            touch_->flush();
            flushed_ = true;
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
    block.ended = detached_ || (flushed_ && touch_->numSamples() == 0);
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
    source_done_ = false;
    flushed_ = false;
    source_cursor_ = static_cast<double>(frame);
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
            touch_->setTempoChange(tempo_);
            return true;
        case kAttribTempoPitch:
            if (!(value >= -60 && value <= 60)) break;
            pitch_ = value;
            touch_->setPitchSemiTones(static_cast<double>(pitch_));
            return true;
        case kAttribTempoFreq:
            if (value == 0) value = source_rate_;
            if (!(value >= source_rate_ * 0.05f && value <= source_rate_ * 50)) break;
            freq_ = value;
            touch_->setRate(freq_ / source_rate_);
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
