#include "tempo/stretch_engine.h"

#include <algorithm>

#include "audio/audio_library.h"
#include "tempo/channel_seconds.h"

namespace lumen::tempo {

uint32_t StretchEngine::Create(uint32_t source_handle, float source_rate) {
    Release();  // a second Create without Release must not leak the first stream
    std::lock_guard guard(lock_);
    source_ = source_handle;
    source_rate_ = source_rate;
    end_of_source_ = false;
    queue_.clear();

    audio::ChannelInfo info;
    if (!audio::ChannelGetInfo(source_handle, &info) || info.channels == 0) return 0;
    channels_ = static_cast<int32_t>(info.channels);
    if (!StartLocked()) return 0;

    output_ = audio::CreateUserStream(static_cast<uint32_t>(source_rate_),
                                      static_cast<uint32_t>(channels_), audio::kSampleFloat,
                                      &StretchEngine::StreamProc, this);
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
    StopLocked();
    source_ = 0;
    queue_.clear();
}

void StretchEngine::SetParameter(float& field, float value, Changed what) {
    std::lock_guard guard(lock_);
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
    std::lock_guard guard(lock_);
    return ChannelPositionSeconds(source_);
}

void StretchEngine::SetPosition(double seconds) {
    uint32_t output = 0;
    {
        std::lock_guard guard(lock_);
        if (source_ == 0 || !IsActiveLocked()) return;
        const int64_t bytes = audio::ChannelSeconds2Bytes(source_, seconds);
        audio::ChannelSetPosition(source_, bytes, audio::kPosByte);
        RestartLocked();
        queue_.clear();
        end_of_source_ = false;
        output = output_;
    }
    // What the played stream still holds is from before the seek: drop it (outside the lock,
    // which the stream callback takes).
    if (output != 0) audio::ChannelFlush(output);
}

int StretchEngine::ReadSourceLocked(int frames) {
    read_buffer_.resize(static_cast<size_t>(frames) * channels_);
    const int32_t got =
        audio::ChannelGetData(source_, read_buffer_.data(),
                              static_cast<uint32_t>(frames * channels_ * 4) | audio::kDataFloat);
    if (got == 0 || got == -1) return 0;
    return got / 4 / channels_;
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
    if (produced == 0 && ended && EndOfStreamPolicy() == EndPolicy::kEmptyCallAfterLast)
        return audio::kStreamProcEnd;
    std::fill(buffer + produced, buffer + wanted, 0.0f);
    uint32_t result = static_cast<uint32_t>(wanted * 4);
    if (ended && EndOfStreamPolicy() == EndPolicy::kFlagOnLastBuffer)
        result |= audio::kStreamProcEnd;
    return result;
}

}  // namespace lumen::tempo
