#include "tempo/signalsmith_processor.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_library.h"
#include "store/settings_file.h"
#include "tempo/channel_seconds.h"

namespace lumen::tempo {

namespace {

// Room for the output of one block at the slowest speed (0.1), so the callback never allocates.
constexpr int kMaxBlockOutput = SignalsmithProcessor::kBlockFrames * 10 + 1;

}  // namespace

SignalsmithProcessor::~SignalsmithProcessor() {
    Release();
}

void SignalsmithProcessor::Deinterleave(int frames) {
    for (int c = 0; c < channels_; ++c) {
        auto& channel = input_channels_[c];
        if (static_cast<int>(channel.size()) < frames) channel.resize(frames);
        for (int i = 0; i < frames; ++i) channel[i] = read_buffer_[i * channels_ + c];
        input_pointers_[c] = channel.data();
    }
}

void SignalsmithProcessor::SizeOutput(int frames) {
    for (int c = 0; c < channels_; ++c) {
        auto& channel = output_channels_[c];
        if (static_cast<int>(channel.size()) < frames) channel.resize(frames);
        output_pointers_[c] = channel.data();
    }
}

uint32_t SignalsmithProcessor::Create(uint32_t source_handle, float source_rate) {
    Release();  // a second Create without Release must not leak the first stream
    std::lock_guard guard(lock_);
    source_ = source_handle;
    source_rate_ = source_rate;
    end_of_source_ = false;
    queue_.clear();

    audio::ChannelInfo info;
    if (!audio::ChannelGetInfo(source_handle, &info) || info.channels == 0) return 0;
    channels_ = static_cast<int32_t>(info.channels);

    const auto& settings = store::AppSettings();
    const bool configured = SignalsmithPreset(settings.signalsmith_preset) == 1
                                ? stretcher_.PresetCheaper(channels_, source_rate_)
                                : stretcher_.PresetDefault(channels_, source_rate_);
    if (!configured) return 0;
    tonality_ = SignalsmithTonality(settings.signalsmith_tonality_limit, source_rate_);
    stretcher_.SetTransposeSemitones(pitch_, tonality_);
    stretcher_.Reset();

    input_channels_.assign(channels_, std::vector<float>(kBlockFrames));
    output_channels_.assign(channels_, std::vector<float>(kMaxBlockOutput));
    input_pointers_.assign(channels_, nullptr);
    output_pointers_.assign(channels_, nullptr);
    read_buffer_.assign(static_cast<size_t>(kMaxBlockOutput) * channels_, 0.0f);
    queue_.reserve(static_cast<size_t>(2 * kMaxBlockOutput) * channels_);

    // Pre-roll: the stretcher's delay is filled with the start of the file and its output
    // dropped, so what plays begins with the first frame.
    const int preroll = stretcher_.InputLatency() + stretcher_.OutputLatency();
    if (preroll > 0) {
        read_buffer_.resize(static_cast<size_t>(preroll) * channels_);
        const int32_t got = audio::ChannelGetData(
            source_, read_buffer_.data(),
            static_cast<uint32_t>(preroll * channels_ * 4) | audio::kDataFloat);
        if (got != 0 && got != -1) {
            const int frames = got / 4 / channels_;
            Deinterleave(frames);
            SizeOutput(frames);
            stretcher_.Process(input_pointers_.data(), frames, output_pointers_.data(), frames);
        }
    }

    output_ = audio::CreateUserStream(static_cast<uint32_t>(source_rate_),
                                      static_cast<uint32_t>(channels_), audio::kSampleFloat,
                                      &SignalsmithProcessor::StreamProc, this);
    return output_;
}

void SignalsmithProcessor::ReleaseLocked() {
    source_ = 0;
    queue_.clear();
    input_channels_.clear();
    output_channels_.clear();
    input_pointers_.clear();
    output_pointers_.clear();
}

void SignalsmithProcessor::Release() {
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
    ReleaseLocked();
}

void SignalsmithProcessor::SetTempo(float tempo_percent) {
    std::lock_guard guard(lock_);
    tempo_ = tempo_percent;
}

void SignalsmithProcessor::SetRate(float rate) {
    std::lock_guard guard(lock_);
    rate_ = rate;
}

void SignalsmithProcessor::SetPitch(float semitones) {
    const int limit = store::AppSettings().signalsmith_tonality_limit;
    std::lock_guard guard(lock_);
    pitch_ = semitones;
    tonality_ = SignalsmithTonality(limit, source_rate_);
    stretcher_.SetTransposeSemitones(pitch_, tonality_);
}

float SignalsmithProcessor::GetTempo() const {
    std::lock_guard guard(lock_);
    return tempo_;
}

float SignalsmithProcessor::GetPitch() const {
    std::lock_guard guard(lock_);
    return pitch_;
}

float SignalsmithProcessor::GetRate() const {
    std::lock_guard guard(lock_);
    return rate_;
}

bool SignalsmithProcessor::IsActive() const {
    std::lock_guard guard(lock_);
    return output_ != 0;
}

uint32_t SignalsmithProcessor::GetSourceHandle() const {
    std::lock_guard guard(lock_);
    return source_;
}

uint32_t SignalsmithProcessor::OutputHandle() const {
    std::lock_guard guard(lock_);
    return output_;
}

StretchPresetSizes SignalsmithProcessor::PresetSizes() const {
    std::lock_guard guard(lock_);
    return stretcher_.Sizes();
}

int SignalsmithProcessor::EngineVersion() const {
    std::lock_guard guard(lock_);
    return stretcher_.EngineVersion();
}

double SignalsmithProcessor::GetLength() const {
    std::lock_guard guard(lock_);
    return ChannelLengthSeconds(source_);
}

double SignalsmithProcessor::GetPosition() const {
    std::lock_guard guard(lock_);
    return ChannelPositionSeconds(source_);
}

void SignalsmithProcessor::SetPosition(double seconds) {
    uint32_t output = 0;
    {
        std::lock_guard guard(lock_);
        if (source_ == 0) return;
        const int64_t bytes = audio::ChannelSeconds2Bytes(source_, seconds);
        audio::ChannelSetPosition(source_, bytes, audio::kPosByte);
        stretcher_.Reset();
        // The configured tonality limit is kept across seeks, so the timbre does not change.
        stretcher_.SetTransposeSemitones(pitch_, tonality_);
        queue_.clear();
        end_of_source_ = false;
        output = output_;
    }
    // What the played stream still holds is from before the seek: drop it (outside the lock,
    // which the stream callback takes).
    if (output != 0) audio::ChannelFlush(output);
}

bool SignalsmithProcessor::Fill() {
    if (end_of_source_ || channels_ == 0) return false;
    read_buffer_.resize(static_cast<size_t>(kBlockFrames) * channels_);
    const int32_t got = audio::ChannelGetData(
        source_, read_buffer_.data(),
        static_cast<uint32_t>(channels_ * kBlockFrames * 4) | audio::kDataFloat);
    if (got == 0 || got == -1) {
        end_of_source_ = true;
        return false;
    }
    const int n = got / 4 / channels_;
    Deinterleave(n);
    const int m = SignalsmithOutputFrames(n, SignalsmithSpeed(tempo_, rate_));
    SizeOutput(m);
    stretcher_.Process(input_pointers_.data(), n, output_pointers_.data(), m);
    // The read buffer is free again and was sized at Create for the largest block out.
    read_buffer_.resize(static_cast<size_t>(m) * channels_);
    for (int c = 0; c < channels_; ++c) {
        const float* from = output_pointers_[c];
        for (int i = 0; i < m; ++i) read_buffer_[static_cast<size_t>(i) * channels_ + c] = from[i];
    }
    queue_.push_back(read_buffer_.data(), static_cast<size_t>(m) * channels_);
    return true;
}

uint32_t SignalsmithProcessor::StreamProc(uint32_t /*stream*/, float* buffer, uint32_t bytes,
                                          void* user) {
    if (user == nullptr) return audio::kStreamProcEnd;
    return static_cast<SignalsmithProcessor*>(user)->Produce(buffer, bytes);
}

uint32_t SignalsmithProcessor::Produce(float* buffer, uint32_t bytes) {
    std::lock_guard guard(lock_);
    const size_t wanted = bytes / 4;
    size_t produced = 0;
    while (produced < wanted) {
        if (!queue_.empty()) {
            produced += queue_.pop_front(buffer + produced, wanted - produced);
        } else if (end_of_source_) {
            break;
        } else if (!Fill() && queue_.empty()) {
            break;
        }
    }
    if (produced == 0 && end_of_source_) return audio::kStreamProcEnd;
    if (produced < wanted) {
        std::fill(buffer + produced, buffer + wanted, 0.0f);
        produced = wanted;
    }
    return static_cast<uint32_t>(produced * 4);
}

}  // namespace lumen::tempo
