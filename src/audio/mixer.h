// The mix of one output: the playable channels, summed, volume applied, resampled to the
// device rate and clipped. Mix runs on the real-time thread: no locks, no allocation. The list
// of channels is swapped atomically; whoever swaps it waits until no mix is still using the
// old one (Quiesce), so channels are only ever released off the real-time thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <semaphore>
#include <vector>

namespace lumen::audio::detail {

class Channel;

class Mixer {
public:
    explicit Mixer(int device_rate);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int device_rate() const { return device_rate_; }

    // Replaces the channel list (control threads, serialised by the caller).
    void Publish(std::vector<std::shared_ptr<Channel>> channels);
    // Returns once any mix that was running at the call has finished.
    void Quiesce() const;

    // Real-time: `frames` stereo frames into `out`.
    void Mix(float* out, int64_t frames);

    void SetLogCurve(bool on) { log_curve_.store(on); }

    // Outputs that play in real time give the mixer their clock (steady nanoseconds), so that a
    // position leaves out what was mixed but has not played yet. Set before the first mix.
    using PlayoutClock = int64_t (*)();
    void FollowPlayout(PlayoutClock clock) { playout_clock_ = clock; }
    // Counts mixes: odd while one runs. A reader that sees the same even value before and after
    // reading a channel's counts has read them whole, together with the last block's timing.
    uint64_t MixSequence() const { return mixing_.load(std::memory_order_acquire); }
    // The share (0..1) of the last mixed block that has not played yet; 0 without a clock.
    double UnplayedShare() const;
    // Woken by the mixer when a channel ends, so that the update thread reports it at once.
    std::counting_semaphore<>& wake() { return wake_; }

private:
    using List = std::vector<std::shared_ptr<Channel>>;

    const int device_rate_;
    std::atomic<List*> list_;
    std::atomic<uint64_t> mixing_{0};  // odd while a mix runs
    std::atomic<bool> log_curve_{false};
    PlayoutClock playout_clock_ = nullptr;
    std::atomic<int64_t> block_start_ns_{0};  // when the last mix began
    std::atomic<int64_t> block_frames_{0};
    std::counting_semaphore<> wake_{0};
};

}  // namespace lumen::audio::detail
