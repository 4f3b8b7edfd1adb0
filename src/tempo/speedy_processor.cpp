/*
 * Plugs the speed-up kit into StretchEngine's hooks. StartLocked creates the kit stream and sizes
 * the buffers. Each FillLocked writes one source block, drains everything the kit has ready into
 * the queue, and marks the queue end with the source frame it stands for. A seek replaces the
 * stream outright, and the destructor tears everything down through Release.
 */
#include "tempo/speedy_processor.h"

#include "tempo/speedy_kit.h"

namespace lumen::tempo {

SpeedyProcessor::~SpeedyProcessor() {
    // Release reaches StopLocked; called here, it still dispatches to this class's override, which
    // it could not do from the base destructor.
    Release();
}

void SpeedyProcessor::ApplyParameters() {
    if (speedup_ == nullptr) return;
    // Tempo and rate fold into a single speed, so tempo 50 with rate 1.2 gives 1.5 × 1.2 = 1.8.
    // Pitch 12 semitones gives a factor of 2. With no stream, the stored values wait for the next
    // NewSpeedupStream.
    speedy::SetSpeed(speedup_, SpeedySpeed(tempo_, rate_));
    speedy::SetPitch(speedup_, SpeedyPitchFactor(pitch_));
}

bool SpeedyProcessor::NewSpeedupStream() {
    speedup_ = speedy::CreateStream(static_cast<int>(source_rate_), channels_);
    if (speedup_ == nullptr) return false;
    if (options_.nonlinear) speedy::EnableNonlinear(speedup_, 1.0f);
    // A new stream starts from the kit's defaults, so the stored parameters must be applied again.
    ApplyParameters();
    return true;
}

bool SpeedyProcessor::StartLocked() {
    if (!NewSpeedupStream()) return false;
    // Sized once here so the callback does not allocate while playing.
    read_buffer_.assign(static_cast<size_t>(kReadFrames) * channels_, 0.0f);
    scratch_.assign(static_cast<size_t>(kDrainFrames) * channels_, 0.0f);
    queue_.reserve(static_cast<size_t>(4 * kDrainFrames) * channels_);
    return true;
}

void SpeedyProcessor::StopLocked() {
    if (speedup_ == nullptr) return;
    speedy::DestroyStream(speedup_);
    speedup_ = nullptr;
}

void SpeedyProcessor::ParametersChangedLocked(Changed) {
    // Any change reapplies both speed and pitch.
    ApplyParameters();
}

void SpeedyProcessor::RestartLocked() {
    // A fresh stream: nothing of the old position may be heard after the seek.
    StopLocked();
    // If creation fails, speedup_ stays null, so the engine reports inactive and FillLocked
    // produces nothing.
    NewSpeedupStream();
}

void SpeedyProcessor::Drain() {
    for (;;) {
        // Reads until the kit has nothing ready, so each Fill leaves no processed output behind in
        // the kit.
        const int frames = speedy::ReadFloat(speedup_, scratch_.data(), kDrainFrames);
        if (frames <= 0) break;
        QueueFramesLocked(scratch_.data(), frames);
    }
}

bool SpeedyProcessor::FillLocked() {
    if (end_of_source_ || speedup_ == nullptr) return false;
    const int frames = ReadSourceLocked(kReadFrames);
    if (frames == 0) {
        end_of_source_ = true;
        speedy::Flush(speedup_);
        Drain();
        // After the flush and drain nothing is pending, so the queue end stands for every frame
        // read.
        MarkQueueEndLocked(StartFrameLocked() + static_cast<double>(FramesReadLocked()));
        return false;
    }
    speedy::WriteFloat(speedup_, read_buffer_.data(), frames);
    Drain();
    // What the kit still holds has not come out yet.
    MarkQueueEndLocked(StartFrameLocked() + static_cast<double>(FramesReadLocked()) -
                       speedy::PendingInput(speedup_));
    return true;
}

}  // namespace lumen::tempo
