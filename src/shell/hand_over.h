// Files handed over by a later launch: collected into a batch that closes 300 ms after the
// last file of a burst, then played. Files that arrive in the first 300 ms after start-up,
// while the playlist already holds the launch's own files, are appended instead.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumen {

class ShellWindow;
class TimerPort;

struct HandOverOptions {
    bool disable_batch_delay = false;
    bool load_folder = false;
    bool bring_to_front = true;
};

class HandOverReceiver {
public:
    // `now_ms` is a wrapping 32-bit millisecond tick count.
    HandOverReceiver(TimerPort& timers, ShellWindow& window, std::function<uint32_t()> now_ms);

    void SetOptions(const HandOverOptions& options) { options_ = options; }
    // Taken while the main window is created; opens the 300 ms start-up window.
    void SetWindowCreationTime(uint32_t tick) { creation_tick_ = tick; }

    // One record of the hand-over: kind 1 or 2 naming an existing path is a file, the show
    // kind brings the window forward; anything else is ignored.
    void Receive(uint32_t kind, const std::string& path);
    // Timer 401.
    void BatchTimerTick();

    const std::vector<std::string>& PendingBatch() const { return pending_; }

private:
    TimerPort& timers_;
    ShellWindow& window_;
    std::function<uint32_t()> now_ms_;
    HandOverOptions options_;
    uint32_t creation_tick_ = 0;
    std::vector<std::string> pending_;
};

}  // namespace lumen
