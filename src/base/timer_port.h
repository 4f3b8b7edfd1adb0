// Main-thread timers by id (400, 401, ...). The Qt front end runs them on its event loop; tests
// fire them by hand.
#pragma once

namespace lumen {

class TimerPort {
public:
    virtual ~TimerPort() = default;
    // Starts or restarts timer `id`; a one-shot timer stops itself after firing.
    virtual void StartTimer(int id, int interval_ms, bool single_shot) = 0;
    virtual void StopTimer(int id) = 0;
    virtual bool IsTimerActive(int id) const = 0;
};

}  // namespace lumen
