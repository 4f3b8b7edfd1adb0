/*
 * Keeps one QTimer per id, made on the first start and reused after that, so starting an id again
 * reconfigures and restarts the same timer. Each timeout calls fire_ with its id.
 */
#include "ui/qt_timer_port.h"

namespace lumen {

QtTimerPort::QtTimerPort(std::function<void(int)> fire, QObject* parent)
    : QObject(parent), fire_(std::move(fire)) {}

void QtTimerPort::StartTimer(int id, int interval_ms, bool single_shot) {
    // For a new id, operator[] inserts a null slot, which the check below fills with a new timer.
    QTimer*& timer = timers_[id];
    if (timer == nullptr) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { fire_(id); });
    }
    timer->setSingleShot(single_shot);
    timer->start(interval_ms);
}

void QtTimerPort::StopTimer(int id) {
    if (auto found = timers_.find(id); found != timers_.end()) found->second->stop();
}

bool QtTimerPort::IsTimerActive(int id) const {
    auto found = timers_.find(id);
    return found != timers_.end() && found->second->isActive();
}

}  // namespace lumen
