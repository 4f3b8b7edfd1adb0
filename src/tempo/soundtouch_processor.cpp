/*
 * Wraps the library's tempo stream around a decode channel that it reads as float samples and
 * frees along with it. Create applies the SoundTouch options and whatever tempo, pitch and rate
 * were set beforehand. Each setter stores its value and passes it on at once if the stream exists.
 * Rate is applied as a playback frequency, rate × source rate. Length, position and seeks all go
 * through the tempo stream, not the source.
 */
#include "tempo/soundtouch_processor.h"

#include "audio/audio_library.h"
#include "tempo/channel_seconds.h"

namespace lumen::tempo {

SoundTouchProcessor::~SoundTouchProcessor() {
    Release();
}

uint32_t SoundTouchProcessor::Create(uint32_t source_handle, float source_rate) {
    // The source is recorded even if making the stream fails, so GetSourceHandle reports it while
    // IsActive is false.
    source_ = source_handle;
    source_rate_ = source_rate;
    stream_ = audio::CreateTempoStream(source_handle, audio::kSampleFloat | audio::kFxFreeSource);
    if (stream_ == 0) return 0;
    const SoundTouchOptions& o = options_;
    audio::ChannelSetAttribute(stream_, audio::kAttribTempoUseAaFilter,
                               o.anti_alias_filter ? 1.0f : 0.0f);
    audio::ChannelSetAttribute(stream_, audio::kAttribTempoAaFilterLength,
                               static_cast<float>(o.aa_filter_length));
    audio::ChannelSetAttribute(stream_, audio::kAttribTempoUseQuickAlgorithm,
                               o.quick_algorithm ? 1.0f : 0.0f);
    audio::ChannelSetAttribute(stream_, audio::kAttribTempoSequenceMs,
                               static_cast<float>(o.sequence_ms));
    audio::ChannelSetAttribute(stream_, audio::kAttribTempoSeekWindowMs,
                               static_cast<float>(o.seek_window_ms));
    audio::ChannelSetAttribute(stream_, audio::kAttribTempoOverlapMs,
                               static_cast<float>(o.overlap_ms));
    audio::ChannelSetAttribute(stream_, audio::kAttribTempoPreventClick,
                               o.prevent_click ? 1.0f : 0.0f);
    // Values set before Create are kept in the members and applied here, so their order relative
    // to Create does not matter.
    audio::ChannelSetAttribute(stream_, audio::kAttribTempo, tempo_);
    audio::ChannelSetAttribute(stream_, audio::kAttribTempoPitch, pitch_);
    // Rate becomes a sample rate, for example 1.25 × 44100 = 55125 Hz.
    audio::ChannelSetAttribute(stream_, audio::kAttribTempoFreq, rate_ * source_rate_);
    return stream_;
}

void SoundTouchProcessor::Release() {
    // Freeing the tempo stream frees the decode channel with it.
    if (stream_ != 0) audio::StreamFree(stream_);
    // Zeroing both handles makes a second Release, including the one in the destructor, do
    // nothing.
    stream_ = 0;
    source_ = 0;
}

void SoundTouchProcessor::SetTempo(float tempo_percent) {
    // The value is stored even without a stream, so a later Create picks it up.
    tempo_ = tempo_percent;
    if (stream_ != 0) audio::ChannelSetAttribute(stream_, audio::kAttribTempo, tempo_);
}

void SoundTouchProcessor::SetPitch(float semitones) {
    pitch_ = semitones;
    if (stream_ != 0) audio::ChannelSetAttribute(stream_, audio::kAttribTempoPitch, pitch_);
}

void SoundTouchProcessor::SetRate(float rate) {
    rate_ = rate;
    if (stream_ != 0)
        audio::ChannelSetAttribute(stream_, audio::kAttribTempoFreq, rate_ * source_rate_);
}

double SoundTouchProcessor::GetLength() const {
    return ChannelLengthSeconds(stream_);
}

double SoundTouchProcessor::GetPosition() const {
    return ChannelPositionSeconds(stream_);
}

void SoundTouchProcessor::SetPosition(double seconds) {
    // Seconds are converted to bytes on the tempo stream, so the position is measured in its
    // terms.
    if (stream_ == 0) return;
    audio::ChannelSetPosition(stream_, audio::ChannelSeconds2Bytes(stream_, seconds),
                              audio::kPosByte | audio::kPosFlush);
}

}  // namespace lumen::tempo
