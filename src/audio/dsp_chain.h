// The DSP functions and effects of one channel, run in priority order (higher first; equal
// priorities in the order they were set) on the channel's data before volume and resampling.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/audio_library.h"
#include "audio/fx_types.h"

namespace lumen::audio::detail {

struct DspEntry {
    Handle handle = 0;
    int priority = 0;
    DspProc proc = nullptr;  // a DSP function, or
    void* user = nullptr;
    std::unique_ptr<FxUnit> fx;  // an effect
    uint32_t fx_type = 0;
    std::atomic<bool> removed{false};
};

// Every call happens under the owning channel's production lock.
class DspChain {
public:
    void Add(std::shared_ptr<DspEntry> entry);
    // The removed entry, or null when `handle` is not an entry of that kind in this chain.
    std::shared_ptr<DspEntry> Remove(Handle handle, bool fx);
    DspEntry* Find(Handle handle) const;
    std::vector<std::shared_ptr<DspEntry>> TakeAll();
    bool Empty() const { return entries_.empty(); }

    // Runs the chain in place. Entries may be added or removed by the callbacks themselves.
    void Run(Handle channel, float* samples, int64_t frames, int channels);
    // After a seek: effects forget their history.
    void Reset();

private:
    std::vector<std::shared_ptr<DspEntry>> entries_;
};

}  // namespace lumen::audio::detail
