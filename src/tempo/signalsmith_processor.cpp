#include "tempo/signalsmith_processor.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_library.h"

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

bool SignalsmithProcessor::StartLocked() {
    const bool configured = SignalsmithPreset(options_.preset) == 1
                                ? stretcher_.PresetCheaper(channels_, source_rate_)
                                : stretcher_.PresetDefault(channels_, source_rate_);
    if (!configured) return false;
    tonality_ = SignalsmithTonality(options_.tonality_limit, source_rate_);
    stretcher_.SetTransposeSemitones(pitch_, tonality_);
    stretcher_.Reset();

    input_channels_.assign(channels_, std::vector<float>(kBlockFrames));
    output_channels_.assign(channels_, std::vector<float>(kMaxBlockOutput));
    input_pointers_.assign(channels_, nullptr);
    output_pointers_.assign(channels_, nullptr);
    read_buffer_.assign(static_cast<size_t>(kMaxBlockOutput) * channels_, 0.0f);
    queue_.reserve(static_cast<size_t>(2 * kMaxBlockOutput) * channels_);

    PreRollLocked();
    return true;
}

int SignalsmithProcessor::LeadInLocked() {
    const auto start = static_cast<int64_t>(StartFrameLocked());
    const int64_t lead = std::min<int64_t>(stretcher_.LeadInFrames(), start);
    if (lead <= 0) return 0;
    if (!audio::ChannelSetPosition(source_, (start - lead) * FrameBytes(), audio::kPosByte)) {
        return 0;
    }
    return static_cast<int>(lead);
}

void SignalsmithProcessor::PreRollLocked() {
    // The stretcher's delay is filled with what follows and its output (the silence it starts
    // with) dropped, so what plays begins at once with the first frame; what precedes that frame
    // goes in first and its output is dropped too.
    const double speed = SignalsmithSpeed(tempo_, rate_);
    lead_in_ = LeadInLocked();
    const int frames = ReadSourceLocked(lead_in_ + stretcher_.PreRollFrames(speed));
    if (frames > 0) Deinterleave(frames);
    lead_in_ = std::min(lead_in_, frames);
    stretcher_.PreRoll(input_pointers_.data(), frames, speed, lead_in_);
}

void SignalsmithProcessor::StopLocked() {
    input_channels_.clear();
    output_channels_.clear();
    input_pointers_.clear();
    output_pointers_.clear();
}

void SignalsmithProcessor::ParametersChangedLocked(Changed what) {
    // Tempo and rate are used by the next Fill; the transposition changes at once.
    if (what != Changed::kPitch) return;
    tonality_ = SignalsmithTonality(options_.tonality_limit, source_rate_);
    stretcher_.SetTransposeSemitones(pitch_, tonality_);
}

void SignalsmithProcessor::RestartLocked() {
    stretcher_.Reset();
    // The configured tonality limit is kept across seeks, so the timbre does not change.
    stretcher_.SetTransposeSemitones(pitch_, tonality_);
    PreRollLocked();
}

StretchPresetSizes SignalsmithProcessor::PresetSizes() const {
    std::lock_guard guard(lock_);
    return stretcher_.Sizes();
}

int SignalsmithProcessor::EngineVersion() const {
    std::lock_guard guard(lock_);
    return stretcher_.EngineVersion();
}

bool SignalsmithProcessor::FillLocked() {
    if (end_of_source_ || channels_ == 0) return false;
    const int n = ReadSourceLocked(kBlockFrames);
    int m;
    if (n > 0) {
        Deinterleave(n);
        m = SignalsmithOutputFrames(n, SignalsmithSpeed(tempo_, rate_));
        SizeOutput(m);
        stretcher_.Process(input_pointers_.data(), n, output_pointers_.data(), m);
    } else {
        // The source is used up: what the stretcher still holds of it comes out, then the end.
        SizeOutput(kMaxBlockOutput);
        m = stretcher_.Flush(output_pointers_.data(), kMaxBlockOutput);
        if (m == 0) {
            end_of_source_ = true;
            return false;
        }
    }
    // The read buffer is free again and was sized at Create for the largest block out.
    read_buffer_.resize(static_cast<size_t>(m) * channels_);
    for (int c = 0; c < channels_; ++c) {
        const float* from = output_pointers_[c];
        for (int i = 0; i < m; ++i) read_buffer_[static_cast<size_t>(i) * channels_ + c] = from[i];
    }
    QueueFramesLocked(read_buffer_.data(), m);
    MarkQueueEndLocked(StartFrameLocked() - lead_in_ + stretcher_.NextOutputPosition());
    return true;
}

}  // namespace lumen::tempo
