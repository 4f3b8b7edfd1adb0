// Main-thread timers on the Qt event loop, each firing into the switchboard by its id.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>

#include "base/timer_port.h"

namespace lumen {

class QtTimerPort : public QObject, public TimerPort {
    Q_OBJECT
public:
    explicit QtTimerPort(std::function<void(int id)> fire, QObject* parent = nullptr);
    void StartTimer(int id, int interval_ms, bool single_shot) override;
    void StopTimer(int id) override;
    bool IsTimerActive(int id) const override;

private:
    std::function<void(int)> fire_;
    std::map<int, QTimer*> timers_;
};

}  // namespace lumen
