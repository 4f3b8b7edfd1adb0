/*
 * Publish swaps in a new channel list and frees the old one only after Quiesce has seen any mix
 * that could still hold it finish. Mix brackets its work with two increments of mixing_, so the
 * count is odd exactly while a block is being mixed. It also records when each block began and how
 * long it is, which UnplayedShare reads.
 */
#include "audio/mixer.h"

#include <algorithm>
#include <thread>

#include "audio/channel.h"

namespace lumen::audio::detail {

Mixer::Mixer(int device_rate) : device_rate_(device_rate), list_(new List) {}

Mixer::~Mixer() {
    delete list_.load();
}

void Mixer::Publish(std::vector<std::shared_ptr<Channel>> channels) {
    // The new list is in place before the wait, so a mix that starts after the exchange can only
    // load the new one, and only a mix already running can still hold `old`.
    List* old = list_.exchange(new List(std::move(channels)));
    Quiesce();
    delete old;
}

void Mixer::Quiesce() const {
    const uint64_t seen = mixing_.load();
    // An even count means no mix is running now. An odd one is waited on only until that one mix
    // ends, not until the mixer is idle.
    if ((seen & 1) == 0) return;
    while (mixing_.load() == seen) std::this_thread::yield();
}

double Mixer::UnplayedShare() const {
    const int64_t frames = block_frames_.load(std::memory_order_relaxed);
    if (playout_clock_ == nullptr || frames <= 0) return 0;
    const double played_ns =
        static_cast<double>(playout_clock_() - block_start_ns_.load(std::memory_order_relaxed));
    const double block_ns = static_cast<double>(frames) * 1e9 / device_rate_;
    // For example, 1024 frames at 48000 Hz last about 21.3 ms; 16 ms after the block began, 0.75
    // of it has played and the share is about 0.25.
    return std::clamp(1.0 - played_ns / block_ns, 0.0, 1.0);
}

void Mixer::Mix(float* out, int64_t frames) {
    mixing_.fetch_add(1);
    if (playout_clock_ != nullptr) {
        // The device starts playing this block as soon as it has it; nothing of it is heard
        // before now. (Any queue of the driver's own is not known here.)
        block_start_ns_.store(playout_clock_(), std::memory_order_relaxed);
        block_frames_.store(frames, std::memory_order_relaxed);
    }
    const List* list = list_.load();
    std::fill(out, out + frames * 2, 0.0f);
    const bool log_curve = log_curve_.load(std::memory_order_relaxed);
    for (const auto& channel : *list) channel->MixInto(out, frames, device_rate_, log_curve);
    for (int64_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    mixing_.fetch_add(1);
}

}  // namespace lumen::audio::detail
