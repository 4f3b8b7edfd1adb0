#include "tempo/speedy_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/audio_library.h"
#include "store/settings_file.h"
#include "tempo/channel_seconds.h"
#include "tempo/speedy_kit.h"

namespace lumen::tempo {

namespace {}  // namespace

SpeedyProcessor::~SpeedyProcessor() {
    Release();
}

void SpeedyProcessor::ApplyParameters() {
    if (speedup_ == nullptr) return;
    speedy::SetSpeed(speedup_, SpeedySpeed(tempo_, rate_));
    speedy::SetPitch(speedup_, SpeedyPitchFactor(pitch_));
}

uint32_t SpeedyProcessor::Create(uint32_t source_handle, float source_rate) {
    Release();  // a second Create without Release must not leak the first stream
    std::lock_guard guard(lock_);
    source_ = source_handle;
    source_rate_ = source_rate;
    end_of_source_ = false;
    queue_.clear();
    nonlinear_ = store::AppSettings().speedy_nonlinear;

    audio::ChannelInfo info;
    if (!audio::ChannelGetInfo(source_handle, &info) || info.channels == 0) return 0;
    channels_ = static_cast<int32_t>(info.channels);

    speedup_ = speedy::CreateStream(static_cast<int>(source_rate_), channels_);
    if (speedup_ == nullptr) return 0;
    if (nonlinear_) speedy::EnableNonlinear(speedup_, 1.0f);
    ApplyParameters();

    // Sized once here so the callback does not allocate while playing.
    read_buffer_.assign(static_cast<size_t>(kReadFrames) * channels_, 0.0f);
    scratch_.assign(static_cast<size_t>(kDrainFrames) * channels_, 0.0f);
    queue_.reserve(static_cast<size_t>(4 * kDrainFrames) * channels_);

    output_ = audio::CreateUserStream(static_cast<uint32_t>(source_rate_),
                                      static_cast<uint32_t>(channels_), audio::kSampleFloat,
                                      &SpeedyProcessor::StreamProc, this);
    if (output_ == 0) {
        speedy::DestroyStream(speedup_);
        speedup_ = nullptr;
        return 0;
    }
    return output_;
}

void SpeedyProcessor::FreeOutputStream() {
    // Freeing waits for a callback in progress, and the callback takes our lock: the handle is
    // taken out under the lock and freed outside it.
    uint32_t output;
    {
        std::lock_guard guard(lock_);
        output = output_;
        output_ = 0;
    }
    if (output != 0) audio::StreamFree(output);
}

void SpeedyProcessor::Release() {
    FreeOutputStream();
    std::lock_guard guard(lock_);
    if (speedup_ != nullptr) {
        speedy::DestroyStream(speedup_);
        speedup_ = nullptr;
    }
    source_ = 0;
    queue_.clear();
}

void SpeedyProcessor::SetTempo(float tempo_percent) {
    std::lock_guard guard(lock_);
    tempo_ = tempo_percent;
    ApplyParameters();
}

void SpeedyProcessor::SetPitch(float semitones) {
    std::lock_guard guard(lock_);
    pitch_ = semitones;
    ApplyParameters();
}

void SpeedyProcessor::SetRate(float rate) {
    std::lock_guard guard(lock_);
    rate_ = rate;
    ApplyParameters();
}

float SpeedyProcessor::GetTempo() const {
    std::lock_guard guard(lock_);
    return tempo_;
}

float SpeedyProcessor::GetPitch() const {
    std::lock_guard guard(lock_);
    return pitch_;
}

float SpeedyProcessor::GetRate() const {
    std::lock_guard guard(lock_);
    return rate_;
}

bool SpeedyProcessor::IsActive() const {
    std::lock_guard guard(lock_);
    return speedup_ != nullptr;
}

uint32_t SpeedyProcessor::GetSourceHandle() const {
    std::lock_guard guard(lock_);
    return source_;
}

uint32_t SpeedyProcessor::OutputHandle() const {
    std::lock_guard guard(lock_);
    return output_;
}

double SpeedyProcessor::GetLength() const {
    std::lock_guard guard(lock_);
    return ChannelLengthSeconds(source_);
}

double SpeedyProcessor::GetPosition() const {
    std::lock_guard guard(lock_);
    return ChannelPositionSeconds(source_);
}

void SpeedyProcessor::SetPosition(double seconds) {
    uint32_t output = 0;
    {
        std::lock_guard guard(lock_);
        if (source_ == 0 || speedup_ == nullptr) return;
        const int64_t bytes = audio::ChannelSeconds2Bytes(source_, seconds);
        audio::ChannelSetPosition(source_, bytes, audio::kPosByte | audio::kPosFlush);
        // A fresh stream: nothing of the old position may be heard after the seek.
        speedy::DestroyStream(speedup_);
        speedup_ = speedy::CreateStream(static_cast<int>(source_rate_), channels_);
        if (speedup_ != nullptr && nonlinear_) speedy::EnableNonlinear(speedup_, 1.0f);
        ApplyParameters();
        queue_.clear();
        end_of_source_ = false;
        output = output_;
    }
    // What the played stream still holds is from before the seek: drop it (outside the lock,
    // which the stream callback takes).
    if (output != 0) audio::ChannelFlush(output);
}

void SpeedyProcessor::Drain() {
    for (;;) {
        const int frames = speedy::ReadFloat(speedup_, scratch_.data(), kDrainFrames);
        if (frames <= 0) break;
        queue_.push_back(scratch_.data(), static_cast<size_t>(frames) * channels_);
    }
}

bool SpeedyProcessor::Fill() {
    if (end_of_source_ || speedup_ == nullptr) return false;
    read_buffer_.resize(static_cast<size_t>(kReadFrames) * channels_);
    const int32_t got = audio::ChannelGetData(
        source_, read_buffer_.data(),
        static_cast<uint32_t>(channels_ * kReadFrames * 4) | audio::kDataFloat);
    if (got == 0 || got == -1) {
        end_of_source_ = true;
        speedy::Flush(speedup_);
        Drain();
        return false;
    }
    const int frames = got / 4 / channels_;
    speedy::WriteFloat(speedup_, read_buffer_.data(), frames);
    Drain();
    return true;
}

uint32_t SpeedyProcessor::StreamProc(uint32_t /*stream*/, float* buffer, uint32_t bytes,
                                     void* user) {
    if (user == nullptr) return audio::kStreamProcEnd;
    return static_cast<SpeedyProcessor*>(user)->Produce(buffer, bytes);
}

uint32_t SpeedyProcessor::Produce(float* buffer, uint32_t bytes) {
    std::lock_guard guard(lock_);
    const size_t wanted = bytes / 4;
    size_t produced = 0;
    while (produced < wanted) {
        if (!queue_.empty()) {
            produced += queue_.pop_front(buffer + produced, wanted - produced);
        } else if (end_of_source_ || (!Fill() && queue_.empty())) {
            std::fill(buffer + produced, buffer + wanted, 0.0f);
            produced = wanted;
            break;
        }
    }
    uint32_t result = static_cast<uint32_t>(produced * 4);
    if (end_of_source_ && queue_.empty()) result |= audio::kStreamProcEnd;
    return result;
}

}  // namespace lumen::tempo
