// One channel (stream) of the library: its producer, DSP chain, playback ring and state.
//
// Threads: the update thread fills the ring (Fill) under the production lock; the real-time
// mixer reads the ring (MixInto) without locks; control calls (seek, stop, free) first shut
// the channel out of the mixer (mix_allowed + Mixer::Quiesce), then take the production lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/audio_library.h"
#include "audio/dsp_chain.h"
#include "audio/ring_buffer.h"
#include "audio/ring_resampler.h"
#include "audio/stream_producer.h"

namespace lumen::audio::detail {

class Mixer;

class Channel {
public:
    Channel(Handle handle, uint32_t flags, ChannelInfo info,
            std::unique_ptr<StreamProducer> producer, Mixer* mixer, int buffer_ms);
    ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    Handle handle() const { return handle_; }
    bool is_decode() const { return (flags_ & kStreamDecode) != 0; }
    const ChannelInfo& info() const { return info_; }
    int channels() const { return static_cast<int>(info_.channels); }
    StreamProducer* producer() { return producer_.get(); }
    int64_t FrameBytes() const { return static_cast<int64_t>(info_.channels) * sizeof(float); }

    // Locks the production lock unless this thread already holds it (a callback of this
    // channel calling back into the library).
    class ProductionLock {
    public:
        explicit ProductionLock(Channel& channel);
        ~ProductionLock();
        ProductionLock(const ProductionLock&) = delete;
        ProductionLock& operator=(const ProductionLock&) = delete;

    private:
        Channel& channel_;
        bool owns_;
    };

    // ---- Playable channels ----
    bool Play(bool restart);
    bool Pause();
    bool Stop();
    int ActiveState() const;
    // Update thread: tops the ring up to the buffer target while playing.
    void Fill();
    // Real-time: adds this channel's next `frames` frames, resampled to `device_rate`, into the
    // stereo `out`.
    void MixInto(float* out, int64_t frames, double device_rate, bool log_curve);
    // True once per end the listener has heard.
    bool TakeEndHeard() { return end_heard_.exchange(false); }

    // ---- Decode channels ----
    // Decoded, processed frames into `out`. Frames written; 0 with `ended` at the end.
    int64_t ReadDecoded(float* out, int64_t frames, bool* ended);
    // True once when a decode channel reads its end.
    bool TakeDecodeEnd() { return decode_end_.exchange(false); }

    // ---- Both ----
    int64_t PositionFrames();  // source frames
    int64_t LengthFrames() const { return producer_->LengthFrames(); }
    bool SetPositionFrames(int64_t frame);
    // Drops what is buffered for playback, so the next sound heard is produced afresh (a user
    // stream whose source just moved). The position stays where it was heard.
    bool FlushPlayback();
    bool SetAttribute(uint32_t attrib, float value);
    // The sample-rate attribute, for effects that follow it (lives as long as the channel).
    const std::atomic<float>* playback_freq() const { return &rate_; }
    bool GetAttribute(uint32_t attrib, float* value);
    const TagBlock* Tags(int kind);

    // DSP/FX chain (takes the production lock).
    void AddDsp(std::shared_ptr<DspEntry> entry);
    std::shared_ptr<DspEntry> RemoveDsp(Handle handle, bool fx);
    bool SetFxParameters(Handle fx, const void* params);
    bool GetFxParameters(Handle fx, void* params);

    // The channel leaves the library: no more callbacks once this returns (except one already
    // running on this very thread).
    void Detach();
    bool detached() const { return detached_.load(); }

private:
    struct Segment {
        int64_t out_start;  // index of the first produced frame of the segment
        int64_t source_start;
        double source_per_frame;
    };

    ProducedBlock ProduceBlock(float* out, int64_t frames);
    // Silence through the DSP chain after the source's end (the effects ringing out).
    ProducedBlock ProduceRingOut(float* out, int64_t frames);
    void FillLocked();
    int64_t TargetFrames() const;
    double SourceAt(int64_t produced_index) const;
    // Index of the produced frame being heard: what the mixer took, less the part of its last
    // block the device has not played yet.
    int64_t HeardIndex() const;
    // Empties the ring and moves the producer to `frame` (mixer shut out, lock held).
    bool RepositionLocked(int64_t frame, bool keep_tail);
    // What would have played next, to crossfade into the sound that replaces it (empty when
    // nothing is playing). Mixer shut out, lock held.
    std::vector<float> PeekSeamTail() const;
    void StartSeam(std::vector<float> tail);
    void ShutOutMixer();
    // A played channel with sound out that a change of its chain could jump from: changes are
    // then eased in and out. (Decode channels give their caller exactly what the chain makes.)
    bool Sounding() const { return !is_decode() && produced_total_ > 0; }
    void ResetBuffers(int64_t base_frame);

    const Handle handle_;
    const uint32_t flags_;
    const ChannelInfo info_;
    std::unique_ptr<StreamProducer> producer_;
    Mixer* const mixer_;

    std::mutex production_mutex_;
    std::atomic<std::thread::id> producing_thread_{};
    DspChain chain_;
    std::vector<float> scratch_;
    std::deque<Segment> segments_;
    int64_t produced_total_ = 0;  // frames produced since the last reposition
    int64_t base_frame_ = 0;      // source frame of the last reposition
    std::map<int, std::unique_ptr<TagBlock>> tags_;
    std::vector<float> fade_tail_;  // what would have played next, faded out over a seek
    int64_t fade_done_ = 0;
    float ring_out_seconds_ = 0;  // the tail attribute: longest ring-out
    int64_t ring_out_left_ = -1;  // frames of ring-out still allowed; -1 before the end
    int64_t ring_out_quiet_ = 0;  // quiet frames in a row at the end of the ring-out
    int64_t ring_out_frame_ = 0;  // source frame where the source ended

    // Shared with the mixer.
    std::unique_ptr<FrameRing> ring_;
    std::atomic<int> state_{kActiveStopped};
    std::atomic<bool> mix_allowed_{true};
    std::atomic<bool> producer_ended_{false};
    std::atomic<bool> end_heard_{false};
    std::atomic<bool> refill_pending_{false};    // played, not filled yet
    std::atomic<int64_t> consumed_{0};           // frames the mixer took since the last reposition
    std::atomic<int64_t> last_mix_consumed_{0};  // of them, taken by the last mix it was in
    std::atomic<uint64_t> mixed_in_{0};          // the mixer's sequence during that mix
    std::atomic<float> volume_{1.0f};
    std::atomic<float> rate_;
    float buffer_seconds_;
    RingResampler resampler_;  // mixer only (and control calls while it is shut out)

    std::atomic<bool> decode_end_{false};
    bool decode_end_seen_ = false;
    std::atomic<bool> detached_{false};
};

}  // namespace lumen::audio::detail
