#include "audio/dsp_chain.h"

#include <algorithm>
#include <cmath>

namespace lumen::audio::detail {

float SeamWeight(int64_t k, int64_t n) {
    return static_cast<float>(
        0.5 - 0.5 * std::cos(M_PI * static_cast<double>(k + 1) / static_cast<double>(n + 1)));
}

void DspChain::Add(std::shared_ptr<DspEntry> entry, bool ramp) {
    if (ramp && (!entry->fx || entry->fx->Ramped())) entry->fade_in_left = ramp_frames_;
    // After every entry of the same or higher priority: equal priorities keep their order.
    auto at = std::find_if(entries_.begin(), entries_.end(),
                           [&](const auto& e) { return e->priority < entry->priority; });
    entries_.insert(at, std::move(entry));
}

std::shared_ptr<DspEntry> DspChain::Remove(Handle handle, bool fx, bool ramp) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) {
        return e->handle == handle && (e->fx != nullptr) == fx && !e->removed.load();
    });
    if (it == entries_.end()) return nullptr;
    std::shared_ptr<DspEntry> entry = *it;
    entry->removed.store(true);
    if (ramp && ramp_frames_ > 0 && (!entry->fx || entry->fx->Ramped())) {
        // It stays in the chain, unreachable, while it fades out (see Drop).
        entry->fade_in_left = 0;
        entry->fade_out_left = ramp_frames_;
        return entry;
    }
    entries_.erase(it);
    return entry;
}

void DspChain::Drop(const std::shared_ptr<DspEntry>& entry) {
    auto it = std::find(entries_.begin(), entries_.end(), entry);
    if (it == entries_.end()) return;  // faded out already
    entries_.erase(it);
    ease_pending_ = true;  // cut short: ease the jump instead
}

DspEntry* DspChain::Find(Handle handle) const {
    for (const auto& e : entries_)
        if (e->handle == handle && !e->removed.load()) return e.get();
    return nullptr;
}

std::vector<std::shared_ptr<DspEntry>> DspChain::TakeAll() {
    for (auto& e : entries_) e->removed.store(true);
    return std::move(entries_);
}

void DspChain::RunEntry(DspEntry& entry, Handle channel, float* samples, int64_t frames,
                        int channels) {
    const auto process = [&] {
        if (entry.fx)
            entry.fx->Process(samples, frames, channels);
        else if (entry.proc)
            entry.proc(entry.handle, channel, samples,
                       static_cast<uint32_t>(frames * channels * sizeof(float)), entry.user);
    };
    const bool fading_out = entry.fade_out_left > 0;
    int64_t& left = fading_out ? entry.fade_out_left : entry.fade_in_left;
    if (left <= 0) {
        process();
        return;
    }
    // Blend what went in with what came out, the stage's share moving along a raised cosine.
    const int64_t ramped = std::min(frames, left);
    const int64_t kept = fading_out ? frames : ramped;  // past a fade-out the stage is gone
    dry_.assign(samples, samples + kept * channels);
    process();
    const int64_t done = ramp_frames_ - left;
    for (int64_t i = 0; i < kept; ++i) {
        float g = i < ramped ? SeamWeight(done + i, ramp_frames_) : 1.0f;
        if (fading_out) g = 1.0f - g;
        for (int c = 0; c < channels; ++c) {
            float& s = samples[i * channels + c];
            const float dry = dry_[static_cast<size_t>(i * channels + c)];
            s = dry + g * (s - dry);
        }
    }
    left -= ramped;
}

void DspChain::EaseSeam(float* samples, int64_t frames, int channels) {
    ease_pending_ = false;
    if (static_cast<int>(last_frame_.size()) != channels || ramp_frames_ <= 0) return;
    const int64_t n = std::min(frames, ramp_frames_);
    for (int c = 0; c < channels; ++c) {
        // Where the new sound would have been one frame earlier, from its own slope.
        const float before = frames >= 2 ? 2 * samples[c] - samples[channels + c] : samples[c];
        const float jump = last_frame_[static_cast<size_t>(c)] - before;
        for (int64_t i = 0; i < n; ++i)
            samples[i * channels + c] += jump * (1.0f - SeamWeight(i, n));
    }
}

void DspChain::Run(Handle channel, float* samples, int64_t frames, int channels) {
    if (frames <= 0) return;
    if (!entries_.empty()) {
        // A copy, so that a callback may change the chain while it runs.
        const std::vector<std::shared_ptr<DspEntry>> snapshot = entries_;
        for (const auto& e : snapshot) {
            if (e->removed.load() && e->fade_out_left <= 0) continue;
            RunEntry(*e, channel, samples, frames, channels);
        }
        std::erase_if(entries_,
                      [](const auto& e) { return e->removed.load() && e->fade_out_left <= 0; });
    }
    if (ease_pending_) EaseSeam(samples, frames, channels);
    last_frame_.assign(samples + (frames - 1) * channels, samples + frames * channels);
}

void DspChain::Reset() {
    // A seek: what fades out goes at once, and there is no seam of the chain's to ease.
    std::erase_if(entries_, [](const auto& e) { return e->removed.load(); });
    for (auto& e : entries_) {
        e->fade_in_left = 0;
        if (e->fx) e->fx->Reset();
    }
    ease_pending_ = false;
    last_frame_.clear();
}

}  // namespace lumen::audio::detail
