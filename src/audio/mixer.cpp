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
    List* old = list_.exchange(new List(std::move(channels)));
    Quiesce();
    delete old;
}

void Mixer::Quiesce() const {
    const uint64_t seen = mixing_.load();
    if ((seen & 1) == 0) return;
    while (mixing_.load() == seen) std::this_thread::yield();
}

void Mixer::Mix(float* out, int64_t frames) {
    mixing_.fetch_add(1);
    const List* list = list_.load();
    std::fill(out, out + frames * 2, 0.0f);
    const bool log_curve = log_curve_.load(std::memory_order_relaxed);
    for (const auto& channel : *list) channel->MixInto(out, frames, device_rate_, log_curve);
    for (int64_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    mixing_.fetch_add(1);
}

}  // namespace lumen::audio::detail
