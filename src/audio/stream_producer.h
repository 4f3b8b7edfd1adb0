// What feeds a channel: a decoder source, a user callback, or a tempo processor over another
// channel. Producers run on the update thread (or in the caller of ChannelGetData), always
// under their channel's production lock.
#pragma once

#include <cstdint>
#include <memory>

#include "audio/audio_library.h"
#include "audio/sample_source.h"

namespace lumen::audio::detail {

struct ProducedBlock {
    int64_t frames = 0;
    bool ended = false;           // nothing will follow these frames
    int64_t source_frame = 0;     // source position of the first frame
    double source_per_frame = 1;  // source frames one produced frame stands for
};

class StreamProducer {
public:
    virtual ~StreamProducer() = default;

    // Up to `frames` frames into `out`; fewer only at the end or when no data is ready yet.
    virtual ProducedBlock Produce(float* out, int64_t frames) = 0;
    // Moves to source frame `frame`; false with the last error set when it cannot.
    virtual bool Seek(int64_t frame) {
        (void)frame;
        SetLastError(kErrorNotFile);
        return false;
    }
    virtual bool CanSeek() const { return false; }
    // A producer that cannot seek counts on from `frame` after its buffer was dropped.
    virtual void Rebase(int64_t frame) { (void)frame; }
    // Length in source frames, -1 when unknown.
    virtual int64_t LengthFrames() const { return -1; }
    virtual double BitrateKbps() const { return 0; }
    // No data ready yet, more to come (a network source waiting for its buffer). Any thread.
    virtual bool Stalled() const { return false; }
    // The decoder behind this producer, for tags (null for user streams).
    virtual SampleSource* Source() { return nullptr; }

    // Producer-specific attributes (tempo); false with kErrorIllegalType when unknown.
    virtual bool SetAttribute(uint32_t attrib, float value) {
        (void)attrib;
        (void)value;
        SetLastError(kErrorIllegalType);
        return false;
    }
    virtual bool GetAttribute(uint32_t attrib, float* value) const {
        (void)attrib;
        (void)value;
        SetLastError(kErrorIllegalType);
        return false;
    }
    // A short crossfade is wanted over the seam of a seek.
    virtual bool PreventClick() const { return false; }
    // Called when the channel is freed: stop calling out to user code.
    virtual void Detach() {}
};

// A decoder source.
class SourceProducer final : public StreamProducer {
public:
    explicit SourceProducer(std::unique_ptr<SampleSource> source) : source_(std::move(source)) {}

    ProducedBlock Produce(float* out, int64_t frames) override;
    bool Seek(int64_t frame) override;
    bool CanSeek() const override { return true; }
    int64_t LengthFrames() const override { return source_->LengthFrames(); }
    double BitrateKbps() const override { return source_->BitrateKbps(); }
    bool Stalled() const override { return source_->Stalled(); }
    SampleSource* Source() override { return source_.get(); }

private:
    std::unique_ptr<SampleSource> source_;
    bool ended_ = false;
};

// A user callback.
class UserProducer final : public StreamProducer {
public:
    UserProducer(UserStreamProc proc, void* user, int channels)
        : proc_(proc), user_(user), channels_(channels) {}

    void SetHandle(Handle handle) { handle_ = handle; }
    ProducedBlock Produce(float* out, int64_t frames) override;
    void Rebase(int64_t frame) override { produced_ = frame; }
    void Detach() override { proc_ = nullptr; }

private:
    UserStreamProc proc_;
    void* user_;
    int channels_;
    Handle handle_ = 0;
    int64_t produced_ = 0;
};

}  // namespace lumen::audio::detail
