// The skeleton shared by the engines that stretch in our own code (Speedy and Signalsmith):
// the decode channel is read in blocks by the engine's Fill, the processed samples wait in a
// queue, and a user stream plays them. Release, the locked getters and setters, SetPosition,
// length and position, and the stream callback are here; each engine supplies its kit's
// start, stop, parameters, restart after a seek, Fill and what the end of the stream sounds
// like. One plain mutex guards everything; the callback holds it while it reads and processes.
//
// The position is the one being heard: each Fill marks which source frame the end of the
// queue stands for (its kit's delay taken off), and the played stream's own position, which
// counts the frames heard, is mapped back through those marks.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "tempo/stretch_kit_queue.h"
#include "tempo/tempo_processor.h"

namespace lumen::tempo {

class StretchEngine : public TempoProcessor {
public:
    ~StretchEngine() override = default;

    uint32_t Create(uint32_t source_handle, float source_rate) final;
    void Release() final;
    void SetTempo(float tempo_percent) final;
    void SetPitch(float semitones) final;
    void SetRate(float rate) final;
    float GetTempo() const final;
    float GetPitch() const final;
    float GetRate() const final;
    bool IsActive() const final;
    double GetLength() const final;
    double GetPosition() const final;
    void SetPosition(double seconds) final;
    uint32_t GetSourceHandle() const final;

    // The played stream (0 when idle).
    uint32_t OutputHandle() const;

protected:
    enum class Changed { kTempo, kPitch, kRate };
    // How the stream ends once the source is used up and the queue played out.
    enum class EndPolicy {
        kFlagOnLastBuffer,   // the last buffer, padded with silence, carries the end flag
        kEmptyCallAfterLast  // the last buffer is padded; the next call returns only the flag
    };

    // Hooks, each called with the lock held. Derived destructors must call Release().
    // Sets the kit up for channels_ at source_rate_ and sizes the buffers; false on failure.
    virtual bool StartLocked() = 0;
    // Frees the kit's working state.
    virtual void StopLocked() = 0;
    // A parameter was stored.
    virtual void ParametersChangedLocked(Changed what) = 0;
    // The source has just moved: nothing processed before may be heard.
    virtual void RestartLocked() = 0;
    // Reads and processes one block into the queue; false when it produced nothing and will
    // not (end of the source).
    virtual bool FillLocked() = 0;
    virtual EndPolicy EndOfStreamPolicy() const = 0;
    // Whether the engine counts as active (a played stream exists, by default).
    virtual bool IsActiveLocked() const { return output_ != 0; }

    // Reads up to `frames` float frames of the source into read_buffer_; the frames read,
    // 0 at the end of the source or on a read error.
    int ReadSourceLocked(int frames);
    // Appends processed interleaved frames to the queue.
    void QueueFramesLocked(const float* samples, int frames);
    // The frame just queued last stands for source frame `source_frame` (with fractions).
    void MarkQueueEndLocked(double source_frame);
    // The source frame the kit started from at the last Create or seek, and the frames read
    // from the source since.
    double StartFrameLocked() const { return start_frame_; }
    int64_t FramesReadLocked() const { return frames_read_; }
    // Bytes of one float frame of the source.
    int64_t FrameBytes() const { return static_cast<int64_t>(channels_) * 4; }

    uint32_t source_ = 0;
    uint32_t output_ = 0;
    float source_rate_ = 44100.0f;
    int32_t channels_ = 2;
    float tempo_ = 0.0f;
    float pitch_ = 0.0f;
    float rate_ = 1.0f;
    bool end_of_source_ = false;
    mutable std::mutex lock_;
    std::vector<float> read_buffer_;
    SampleQueue queue_;

private:
    // Queued frame `index` (counted since the last start) stands for `source_frame`.
    struct Mark {
        int64_t index;
        double source_frame;
    };

    static uint32_t StreamProc(uint32_t stream, float* buffer, uint32_t bytes, void* user);
    uint32_t Produce(float* buffer, uint32_t bytes);
    void SetParameter(float& field, float value, Changed what);
    // A fresh timeline from the source's current position: empty queue, first mark.
    void StartTimelineLocked();
    double SourceFrameOf(int64_t index) const;

    double start_frame_ = 0.0;
    int64_t frames_read_ = 0;
    int64_t queued_ = 0;      // frames put in the queue since the last start
    int64_t heard_base_ = 0;  // the played stream's count of the first of them
    std::vector<Mark> marks_;
};

}  // namespace lumen::tempo
