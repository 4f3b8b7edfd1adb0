/*
 * Shared engine plumbing around a stretch kit. Create fixes the channel count, starts a timeline
 * at the source's position, starts the kit and opens a user stream. That stream's callback,
 * Produce, serves the queue and calls FillLocked whenever the queue runs dry. Each Fill records a
 * mark tying a queued-frame index to a source frame. GetPosition maps the played stream's
 * heard-frame count, minus heard_base_, back through those marks. Audio calls that may wait for
 * the callback are made outside the lock, because the callback holds it.
 */
#include "tempo/stretch_engine.h"

#include <algorithm>

#include "audio/audio_library.h"
#include "tempo/channel_seconds.h"

namespace lumen::tempo {

namespace {

// Marks kept: enough for the played stream's buffer and the queue at the fastest speed.
constexpr size_t kMarkCapacity = 1024;

}  // namespace

uint32_t StretchEngine::Create(uint32_t source_handle, float source_rate) {
    Release();  // a second Create without Release must not leak the first stream
    std::lock_guard guard(lock_);
    source_ = source_handle;
    source_rate_ = source_rate;
    end_of_source_ = false;
    queue_.clear();

    audio::ChannelInfo info;
    // A source with no readable info or no channels fails before any kit or stream exists.
    if (!audio::ChannelGetInfo(source_handle, &info) || info.channels == 0) return 0;
    channels_ = static_cast<int32_t>(info.channels);
    marks_.reserve(kMarkCapacity);
    // This runs before StartLocked, so the timeline reads the source position the kit will start
    // from.
    StartTimelineLocked();
    heard_base_ = 0;  // a new played stream counts from 0
    if (!StartLocked()) return 0;

    output_ = audio::CreateUserStream(static_cast<uint32_t>(source_rate_),
                                      static_cast<uint32_t>(channels_), audio::kSampleFloat,
                                      &StretchEngine::StreamProc, this);
    // If the stream cannot be created, the kit's working state is freed and 0 is returned.
    if (output_ == 0) StopLocked();
    return output_;
}

void StretchEngine::Release() {
    // Freeing waits for a callback in progress, and the callback takes our lock: the handle is
    // taken out under the lock and freed outside it.
    uint32_t output;
    {
        std::lock_guard guard(lock_);
        output = output_;
        output_ = 0;
    }
    if (output != 0) audio::StreamFree(output);
    std::lock_guard guard(lock_);
    // Once the stream is freed no callback can run, so the kit can go.
    StopLocked();
    source_ = 0;
    queue_.clear();
}

void StretchEngine::SetParameter(float& field, float value, Changed what) {
    std::lock_guard guard(lock_);
    // The value is stored even with no kit; the hook decides what to do with it.
    field = value;
    ParametersChangedLocked(what);
}

void StretchEngine::SetTempo(float tempo_percent) {
    SetParameter(tempo_, tempo_percent, Changed::kTempo);
}

void StretchEngine::SetPitch(float semitones) {
    SetParameter(pitch_, semitones, Changed::kPitch);
}

void StretchEngine::SetRate(float rate) {
    SetParameter(rate_, rate, Changed::kRate);
}

float StretchEngine::GetTempo() const {
    std::lock_guard guard(lock_);
    return tempo_;
}

float StretchEngine::GetPitch() const {
    std::lock_guard guard(lock_);
    return pitch_;
}

float StretchEngine::GetRate() const {
    std::lock_guard guard(lock_);
    return rate_;
}

bool StretchEngine::IsActive() const {
    std::lock_guard guard(lock_);
    return IsActiveLocked();
}

uint32_t StretchEngine::GetSourceHandle() const {
    std::lock_guard guard(lock_);
    return source_;
}

uint32_t StretchEngine::OutputHandle() const {
    std::lock_guard guard(lock_);
    return output_;
}

double StretchEngine::GetLength() const {
    std::lock_guard guard(lock_);
    return ChannelLengthSeconds(source_);
}

double StretchEngine::GetPosition() const {
    // The played stream is asked outside the lock, which its callback takes.
    uint32_t output;
    {
        std::lock_guard guard(lock_);
        if (source_ == 0) return 0.0;
        output = output_;
    }
    const int64_t heard_bytes = output != 0 ? audio::ChannelGetPosition(output) : 0;
    std::lock_guard guard(lock_);
    if (source_ == 0 || source_rate_ <= 0.0f) return 0.0;
    // Bytes become frames; a stereo float frame is 8 bytes.
    const int64_t heard = std::max<int64_t>(0, heard_bytes) / FrameBytes();
    const double frame = SourceFrameOf(heard - heard_base_);
    const double length = ChannelLengthSeconds(source_);
    // If the length is unknown (0 or less), the upper bound equals the value, so only the lower
    // clamp applies.
    return std::clamp(frame / source_rate_, 0.0, length > 0.0 ? length : frame / source_rate_);
}

void StretchEngine::SetPosition(double seconds) {
    uint32_t output = 0;
    {
        std::lock_guard guard(lock_);
        // With no kit there is nothing to restart, and the seek is ignored.
        if (source_ == 0 || !IsActiveLocked()) return;
        const int64_t bytes = audio::ChannelSeconds2Bytes(source_, seconds);
        audio::ChannelSetPosition(source_, bytes, audio::kPosByte);
        // This comes after ChannelSetPosition so that start_frame_ picks up the new position;
        // RestartLocked then drops the kit's old content.
        StartTimelineLocked();
        RestartLocked();
        // Cleared so that Fill reads again after a seek past the end.
        end_of_source_ = false;
        output = output_;
    }
    if (output == 0) return;
    // What the played stream still holds is from before the seek: drop it (outside the lock,
    // which the stream callback takes). It counts on from what was heard.
    audio::ChannelFlush(output);
    const int64_t heard = std::max<int64_t>(0, audio::ChannelGetPosition(output));
    std::lock_guard guard(lock_);
    heard_base_ = heard / FrameBytes();
}

void StretchEngine::StartTimelineLocked() {
    queue_.clear();
    queued_ = 0;
    frames_read_ = 0;
    const int64_t at = audio::ChannelGetPosition(source_);
    // A failed or negative position query starts the timeline at frame 0.
    start_frame_ = at > 0 ? static_cast<double>(at / FrameBytes()) : 0.0;
    marks_.clear();
    marks_.push_back({0, start_frame_});
}

void StretchEngine::QueueFramesLocked(const float* samples, int frames) {
    if (frames <= 0) return;
    queue_.push_back(samples, static_cast<size_t>(frames) * channels_);
    queued_ += frames;
}

void StretchEngine::MarkQueueEndLocked(double source_frame) {
    // Only the oldest marks can go: they stand for what was heard long ago.
    if (marks_.size() == kMarkCapacity) marks_.erase(marks_.begin());
    // A Fill that queued nothing since the last mark just moves that mark's source frame.
    if (!marks_.empty() && marks_.back().index == queued_) {
        marks_.back().source_frame = source_frame;
        return;
    }
    marks_.push_back({queued_, source_frame});
}

double StretchEngine::SourceFrameOf(int64_t index) const {
    if (marks_.empty()) return start_frame_;
    // Indexes older than the oldest kept mark get that mark's frame.
    if (index <= marks_.front().index) return marks_.front().source_frame;
    for (size_t i = 1; i < marks_.size(); ++i) {
        const Mark& b = marks_[i];
        if (index > b.index) continue;
        const Mark& a = marks_[i - 1];
        const double t =
            static_cast<double>(index - a.index) / static_cast<double>(b.index - a.index);
        // For example, marks (0, 1000) and (400, 1800) map index 100 to 1000 + 0.25 × 800 = 1200.
        return a.source_frame + t * (b.source_frame - a.source_frame);
    }
    return marks_.back().source_frame;  // the silence after the end
}

int StretchEngine::ReadSourceLocked(int frames) {
    read_buffer_.resize(static_cast<size_t>(frames) * channels_);
    const int32_t got =
        audio::ChannelGetData(source_, read_buffer_.data(),
                              static_cast<uint32_t>(frames * channels_ * 4) | audio::kDataFloat);
    // A read error ends the source, the same as real end of data.
    if (got == 0 || got == -1) return 0;
    const int read = got / 4 / channels_;
    frames_read_ += read;
    return read;
}

uint32_t StretchEngine::StreamProc(uint32_t /*stream*/, float* buffer, uint32_t bytes, void* user) {
    if (user == nullptr) return audio::kStreamProcEnd;
    return static_cast<StretchEngine*>(user)->Produce(buffer, bytes);
}

uint32_t StretchEngine::Produce(float* buffer, uint32_t bytes) {
    std::lock_guard guard(lock_);
    const size_t wanted = bytes / 4;
    size_t produced = 0;
    while (produced < wanted) {
        if (!queue_.empty()) {
            produced += queue_.pop_front(buffer + produced, wanted - produced);
        } else if (end_of_source_ || (!FillLocked() && queue_.empty())) {
            break;
        }
    }
    const bool ended = end_of_source_ && queue_.empty();
    // Under this policy, the end flag comes alone on the call after the last audio.
    if (produced == 0 && ended && EndOfStreamPolicy() == EndPolicy::kEmptyCallAfterLast)
        return audio::kStreamProcEnd;
    // Each call that is not the lone flag returns the full byte count asked for, padded with
    // silence.
    std::fill(buffer + produced, buffer + wanted, 0.0f);
    uint32_t result = static_cast<uint32_t>(wanted * 4);
    if (ended && EndOfStreamPolicy() == EndPolicy::kFlagOnLastBuffer)
        result |= audio::kStreamProcEnd;
    return result;
}

}  // namespace lumen::tempo
