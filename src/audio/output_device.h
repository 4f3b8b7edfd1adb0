// Output devices: SDL2 audio devices (1.. in SDL's order, -1 = the system default) and
// device 0, "No sound", which mixes into nothing on a timer thread of its own so that time
// still passes — or, in manual-clock mode, only when a test renders.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/audio_library.h"

namespace lumen::audio::detail {

class Mixer;

class OutputDevice {
public:
    virtual ~OutputDevice() = default;
    // The real-time thread that runs the mix, for re-entrancy checks.
    virtual bool OnMixThread() const { return false; }
};

// Fills `info` for device `device` (0 = No sound). False with kErrorDevice past the last.
bool QueryDevice(int device, DeviceInfo* info);

// Opens device -1 or 1.. and starts mixing `mixer` into it. Null with `error` set on failure.
std::unique_ptr<OutputDevice> OpenSdlOutput(int device, int freq, Mixer* mixer, int* error);

class NoSoundOutput final : public OutputDevice {
public:
    NoSoundOutput(Mixer* mixer, int freq, bool manual_clock);
    ~NoSoundOutput() override;

    bool manual_clock() const { return manual_; }
    bool OnMixThread() const override { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void Run();

    Mixer* mixer_;
    const int freq_;
    const bool manual_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<float> scratch_;
    std::thread thread_;
};

}  // namespace lumen::audio::detail
