#include "audio/dsp_chain.h"

#include <algorithm>

namespace lumen::audio::detail {

void DspChain::Add(std::shared_ptr<DspEntry> entry) {
    // After every entry of the same or higher priority: equal priorities keep their order.
    auto at = std::find_if(entries_.begin(), entries_.end(),
                           [&](const auto& e) { return e->priority < entry->priority; });
    entries_.insert(at, std::move(entry));
}

std::shared_ptr<DspEntry> DspChain::Remove(Handle handle, bool fx) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) {
        return e->handle == handle && (e->fx != nullptr) == fx;
    });
    if (it == entries_.end()) return nullptr;
    std::shared_ptr<DspEntry> entry = std::move(*it);
    entries_.erase(it);
    entry->removed.store(true);
    return entry;
}

DspEntry* DspChain::Find(Handle handle) const {
    for (const auto& e : entries_)
        if (e->handle == handle) return e.get();
    return nullptr;
}

std::vector<std::shared_ptr<DspEntry>> DspChain::TakeAll() {
    for (auto& e : entries_) e->removed.store(true);
    return std::move(entries_);
}

void DspChain::Run(Handle channel, float* samples, int64_t frames, int channels) {
    if (entries_.empty() || frames <= 0) return;
    // A copy, so that a callback may change the chain while it runs.
    const std::vector<std::shared_ptr<DspEntry>> snapshot = entries_;
    const uint32_t bytes = static_cast<uint32_t>(frames * channels * sizeof(float));
    for (const auto& e : snapshot) {
        if (e->removed.load()) continue;
        if (e->fx)
            e->fx->Process(samples, frames, channels);
        else if (e->proc)
            e->proc(e->handle, channel, samples, bytes, e->user);
    }
}

void DspChain::Reset() {
    for (auto& e : entries_)
        if (e->fx) e->fx->Reset();
}

}  // namespace lumen::audio::detail
