/*
 * Produces time-stretched, pitch-shifted audio from a source Channel and keeps track of which
 * source frame each output frame came from. Decoded frames go to SoundTouch for the tempo change
 * only. Transpose asks StretchLocator where each stretched frame sat in the source, appends that
 * position as two extra channels, and passes the frames through transposer_, which resamples for
 * pitch and rate. TakePending strips the extra channels and turns them into each block's source
 * frame and slope, while Produce drives the stages in a fixed order and Seek resets them all
 * together.
 */
#include "audio/tempo_stream.h"

#include <SoundTouch.h>

#include <algorithm>
#include <cmath>

#include "audio/channel.h"
#include "audio/stretch_locator.h"

namespace lumen::audio::detail {

namespace {
constexpr int64_t kInputFrames = 2048;
constexpr double kGlideSeconds = 0.005;  // a change of pitch or rate spreads over this
// Frames given out in one block: positions are a straight line within a block, and the source
// time heard turns a corner at every sequence.
constexpr int64_t kRunFrames = 256;
// The position channels hold (frame - origin) * kTrackScale and kReferenceScale. Their ratio
// is the source frame: the resampling's kernel and the silence it fades into at the end touch
// both alike.
constexpr double kTrackScale = 0x1p-60;
constexpr double kReferenceScale = 0x1p-40;
constexpr int kTrackChannels = 2;

// Copies `frames` frames of `channels` floats from one stride to another, a channel at a time:
// a copy per frame would be a library call for every few bytes.
void CopyFrames(const float* from, int from_stride, float* to, int to_stride, int channels,
                int64_t frames) {
    for (int c = 0; c < channels; ++c)
        for (int64_t i = 0; i < frames; ++i) to[i * to_stride + c] = from[i * from_stride + c];
}
}  // namespace

TempoProducer::TempoProducer(std::shared_ptr<Channel> source)
    : source_(std::move(source)),
      touch_(std::make_unique<soundtouch::SoundTouch>()),
      channels_(source_->channels()),
      carried_channels_(channels_ + kTrackChannels),
      source_rate_(static_cast<float>(source_->info().freq)),
      decoded_(static_cast<size_t>(kInputFrames * channels_)),
      locator_(channels_),
      transposer_(carried_channels_, std::lround(kGlideSeconds * source_->info().freq)),
      freq_(source_rate_) {
    touch_->setChannels(static_cast<unsigned>(channels_));
    touch_->setSampleRate(static_cast<unsigned>(source_->info().freq));
    ApplyOptions();
    // Playback starts wherever the source already is. origin_ is subtracted from every carried
    // position so the float channels hold small numbers.
    read_frame_ = source_->PositionFrames();
    origin_ = read_frame_;
    next_frame_ = static_cast<double>(read_frame_);
    locator_.Reset(read_frame_);
}

TempoProducer::~TempoProducer() = default;

double TempoProducer::TouchTempo() const {
    // SoundTouch's tempo is divided by the pitch ratio because the resampling after it also
    // changes duration. Example: tempo 0 and pitch +12 give 0.5 here and a step of 2 in Step, so
    // the overall length stays the same.
    return (1.0 + tempo_ / 100.0) / std::pow(2.0, pitch_ / 12.0);
}

double TempoProducer::Step() const {
    // Source frames per output frame for the transposer: the pitch ratio times the rate ratio.
    // Example: pitch 0 and freq 48000 on a 44100 Hz source give about 1.088.
    return std::pow(2.0, pitch_ / 12.0) * freq_ / source_rate_;
}

std::optional<double> TempoProducer::TrackFrame(const float* frame) const {
    const double track = frame[channels_];
    const double reference = frame[channels_ + 1];
    // Nothing but the silence after the end has no reference left.
    if (!(reference > 0.25 * kReferenceScale)) return std::nullopt;
    // Both channels went through the same resampling, so their ratio cancels any gain it applied.
    // Example: with origin 0, frame 1000 is carried as 1000 * 2^-60 over 2^-40; the ratio 1000 *
    // 2^-20 times 2^20 gives 1000 back.
    return track / reference * (kReferenceScale / kTrackScale) + static_cast<double>(origin_);
}

int64_t TempoProducer::TakePending(float* out, int64_t frames, ProducedBlock* block) {
    // pending_ holds carried frames of channels_ + 2 floats each, starting at pending_at_.
    const int64_t ready = static_cast<int64_t>(pending_.size() - pending_at_) / carried_channels_;
    const int64_t n = std::min(ready, frames);
    CopyFrames(pending_.data() + pending_at_, carried_channels_, out + block->frames * channels_,
               channels_, channels_, n);
    // Only the first take of a block sets its start and slope; later takes in the same block
    // extend that line.
    if (n > 0 && block->frames == 0) {
        // The block's first frame and the slope to its last, from the position channels.
        const float* frames_in = pending_.data() + pending_at_;
        const std::optional<double> first_read = TrackFrame(frames_in);
        const std::optional<double> last_read = TrackFrame(frames_in + (n - 1) * carried_channels_);
        const double first = first_read.value_or(next_frame_);
        // With a single frame, or no position at either end, the previous slope is reused.
        // Example: 256 frames running from 1000 to 1510 give a step of 510 / 255 = 2.
        const double step = first_read && last_read && n > 1
                                ? (*last_read - first) / static_cast<double>(n - 1)
                                : last_step_;
        block->source_frame = static_cast<int64_t>(std::llround(first));
        block->source_per_frame = last_step_ = step;
    }
    // next_frame_ is the line's prediction for the next frame: 1000 + 256 * 2 = 1512 in the
    // example above.
    if (n > 0)
        next_frame_ = static_cast<double>(block->source_frame) +
                      static_cast<double>(block->frames + n) * block->source_per_frame;
    pending_at_ += static_cast<size_t>(n * carried_channels_);
    block->frames += n;
    // Emptying the buffer once it is used up keeps pending_ from growing without bound.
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

// The lengths passed on are the ones SoundTouch reports, which include the values it picks itself
// when a setting is 0.
StretchLocator::Sequence TempoProducer::CurrentSequence() const {
    return StretchLocator::SequenceOf(TouchTempo(),
                                      touch_->getSetting(SETTING_NOMINAL_OUTPUT_SEQUENCE),
                                      touch_->getSetting(SETTING_OVERLAP_MS),
                                      touch_->getSetting(SETTING_SEEKWINDOW_MS), source_rate_);
}

void TempoProducer::Transpose() {
    // The frames already in stretched_ are ones the locator has not placed yet; SoundTouch's new
    // output is appended after them.
    const auto waiting = static_cast<int64_t>(stretched_.size()) / channels_;
    const unsigned ready = touch_->numSamples();
    stretched_.resize(static_cast<size_t>((waiting + ready) * channels_));
    const unsigned got = touch_->receiveSamples(stretched_.data() + waiting * channels_, ready);
    const int64_t count = waiting + got;
    positions_.clear();
    // The locator may place fewer frames than it is given.
    const int64_t located =
        locator_.Locate(stretched_.data(), count, CurrentSequence(), flushed_, &positions_);
    carried_.resize(static_cast<size_t>(located * carried_channels_));
    CopyFrames(stretched_.data(), channels_, carried_.data(), carried_channels_, channels_,
               located);
    // Each carried frame gains its located position, made relative to origin_ and scaled, plus the
    // constant reference, for TrackFrame to read back after resampling.
    for (int64_t i = 0; i < located; ++i) {
        float* frame = carried_.data() + i * carried_channels_;
        frame[channels_] = static_cast<float>(
            (positions_[static_cast<size_t>(i)] - static_cast<double>(origin_)) * kTrackScale);
        frame[channels_ + 1] = static_cast<float>(kReferenceScale);
    }
    transposer_.Process(carried_.data(), located, Step(), &pending_);
    // Only located frames are removed; the rest wait for the next call.
    stretched_.erase(stretched_.begin(), stretched_.begin() + located * channels_);
}

ProducedBlock TempoProducer::Produce(float* out, int64_t frames) {
    ProducedBlock block;
    // A block holds at most kRunFrames frames, so its positions stay close to one straight line.
    frames = std::min(frames, kRunFrames);
    // Each pass prefers, in order: handing out resampled frames, draining SoundTouch, flushing the
    // stages once the source has ended, and only then decoding more input.
    while (block.frames < frames && !detached_) {
        if (TakePending(out, frames - block.frames, &block) > 0) continue;
        if (touch_->numSamples() > 0) {
            Transpose();
            continue;
        }
        if (source_done_) {
            // At the source's end SoundTouch is flushed first. A later pass locates the remaining
            // frames and flushes the transposer, and the pass after that stops.
            if (!flushed_) {
                touch_->flush();
                flushed_ = true;
            } else if (!transposer_flushed_) {
                Transpose();  // the frames still waiting to be located
                transposer_.Flush(&pending_);
                transposer_flushed_ = true;
            } else {
                break;
            }
            continue;
        }
        bool ended = false;
        // The locator remembers the input so it can later match stretched output to source frames.
        const int64_t got = source_->ReadDecoded(decoded_.data(), kInputFrames, &ended);
        read_frame_ += got;
        if (got > 0) {
            locator_.Remember(decoded_.data(), got);
            touch_->putSamples(decoded_.data(), static_cast<unsigned>(got));
        }
        if (ended)
            source_done_ = true;
        else if (got == 0)
            break;  // the source has nothing ready yet
    }
    // The block has ended only when every stage has been flushed and drained, or when the producer
    // is detached.
    block.ended =
        detached_ || (transposer_flushed_ && pending_.empty() && touch_->numSamples() == 0);
    if (block.frames == 0) {
        // An empty block reports where the next frame would come from, with the last slope.
        block.source_frame = static_cast<int64_t>(std::llround(next_frame_));
        block.source_per_frame = last_step_;
    } else if (block.ended && !detached_) {
        // SoundTouch cuts its last sequence short; once the last frame is heard, so is the
        // whole source.
        block.source_per_frame =
            std::max(0.0, static_cast<double>(read_frame_ - block.source_frame)) / block.frames;
        // Example: a last block of 100 frames that starts at source frame 9800, with 10000 frames
        // read, gets a slope of 2 and so ends exactly at the source's end.
        next_frame_ = static_cast<double>(read_frame_);
    }
    return block;
}

bool TempoProducer::Seek(int64_t frame) {
    const int64_t length = source_->LengthFrames();
    // A negative length means unknown and is not checked; a frame equal to the length is accepted.
    if (length >= 0 && frame > length) {
        SetLastError(kErrorPosition);
        return false;
    }
    // The source moves first, so a refusal leaves every stage as it was.
    if (!source_->SetPositionFrames(frame)) return false;
    // Every stage restarts empty, with positions counted from the new frame.
    touch_->clear();
    locator_.Reset(frame);
    stretched_.clear();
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

// Gives 0 when the source reports no bitrate.
double TempoProducer::BitrateKbps() const {
    float kbps = 0;
    return source_->GetAttribute(kAttribBitrate, &kbps) ? kbps : 0.0;
}

bool TempoProducer::SetAttribute(uint32_t attrib, float value) {
    // Millisecond and length settings are rounded to whole numbers.
    const auto whole = [](float v) { return static_cast<int>(std::lround(v)); };
    switch (attrib) {
        case kAttribTempo:
            // Each range check is negated so that NaN fails it too and reaches kErrorIllegalParam.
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
            // 0 selects the source's own rate. freq_ only feeds Step, which takes effect at the
            // next Transpose.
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
            // SoundTouch settings are applied at once rather than waiting for ApplyOptions.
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
        // An unknown attribute is a type error; a known one with a bad value breaks out of the
        // switch to kErrorIllegalParam.
        default:
            SetLastError(kErrorIllegalType);
            return false;
    }
    SetLastError(kErrorIllegalParam);
    return false;
}

bool TempoProducer::GetAttribute(uint32_t attrib, float* value) const {
    // Reports the stored values, including those never passed to SoundTouch; `value` must point to
    // writable storage.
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
