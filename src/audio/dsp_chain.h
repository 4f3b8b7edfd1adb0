// The DSP functions and effects of one channel, run in priority order (higher first; equal
// priorities in the order they were set) on the channel's data before volume and resampling.
//
// Switching a stage on or off while sound plays would make the sound jump (a click), so a
// stage set on a channel that is already sounding fades in over a few milliseconds (blended
// with what went into it), and one taken off fades out the same way. The channel plays a
// fade-out at once, on sound produced ahead, so that a DSP function is never called after its
// removal returns; where that cannot be done (nothing more to produce), the stage goes at once
// and the jump between the last frame before and the first frame after is eased out instead.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/audio_library.h"
#include "audio/fx_types.h"

namespace lumen::audio::detail {

// Weight of the new sound at frame `k` of an `n`-frame crossfade: a raised cosine, whose smooth
// ends keep a seam from splattering into high frequencies.
float SeamWeight(int64_t k, int64_t n);

struct DspEntry {
    Handle handle = 0;
    int priority = 0;
    DspProc proc = nullptr;  // a DSP function, or
    void* user = nullptr;
    std::unique_ptr<FxUnit> fx;  // an effect
    uint32_t fx_type = 0;
    std::atomic<bool> removed{false};
    // Ramps, in frames still to go (under the channel's production lock).
    int64_t fade_in_left = 0;
    int64_t fade_out_left = 0;  // removed, on its way out: no handle finds it any more
};

// Every call happens under the owning channel's production lock.
class DspChain {
public:
    // Length of the on/off ramps.
    void SetRampFrames(int64_t frames) { ramp_frames_ = frames; }

    // With `ramp`, the stage fades in (the channel is already sounding).
    void Add(std::shared_ptr<DspEntry> entry, bool ramp = false);
    // The removed entry, or null when `handle` is not an entry of that kind in this chain.
    // With `ramp`, the entry stays in the chain, fading out, until its fade has run or Drop.
    std::shared_ptr<DspEntry> Remove(Handle handle, bool fx, bool ramp = false);
    // Takes out a removed entry whose fade did not run to its end.
    void Drop(const std::shared_ptr<DspEntry>& entry);
    DspEntry* Find(Handle handle) const;
    std::vector<std::shared_ptr<DspEntry>> TakeAll();
    bool Empty() const { return entries_.empty(); }

    // Runs the chain in place. Entries may be added or removed by the callbacks themselves.
    void Run(Handle channel, float* samples, int64_t frames, int channels);
    // After a seek: effects forget their history (the seam is the channel's to hide).
    void Reset();

private:
    void RunEntry(DspEntry& entry, Handle channel, float* samples, int64_t frames, int channels);
    void EaseSeam(float* samples, int64_t frames, int channels);

    std::vector<std::shared_ptr<DspEntry>> entries_;
    int64_t ramp_frames_ = 0;
    std::vector<float> dry_;         // input of a stage being ramped
    std::vector<float> last_frame_;  // the last frame the chain gave out
    bool ease_pending_ = false;      // a DSP function went: ease the next seam
};

}  // namespace lumen::audio::detail
