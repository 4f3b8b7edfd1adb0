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
    // Woken by the mixer when a channel ends, so that the update thread reports it at once.
    std::counting_semaphore<>& wake() { return wake_; }

private:
    using List = std::vector<std::shared_ptr<Channel>>;

    const int device_rate_;
    std::atomic<List*> list_;
    std::atomic<uint64_t> mixing_{0};  // odd while a mix runs
    std::atomic<bool> log_curve_{false};
    std::counting_semaphore<> wake_{0};
};

}  // namespace lumen::audio::detail
