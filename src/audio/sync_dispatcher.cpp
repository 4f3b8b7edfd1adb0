/*
 * Runs posted tasks one at a time, first in first out, on one thread that the constructor starts.
 * Run holds lock_ except while a task executes, and busy_ marks that window so WaitIdle waits
 * until the queue is empty and nothing is running. On destruction stopping_ is set, but the worker
 * still drains every queued task before it returns and is joined.
 */
#include "audio/sync_dispatcher.h"

namespace lumen::audio::detail {

SyncDispatcher& SyncDispatcher::Instance() {
    static SyncDispatcher dispatcher;
    return dispatcher;
}

SyncDispatcher::SyncDispatcher() : thread_([this] { Run(); }) {}

SyncDispatcher::~SyncDispatcher() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SyncDispatcher::Post(std::function<void()> task) {
    {
        std::lock_guard guard(lock_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void SyncDispatcher::WaitIdle() {
    // Inside a task busy_ stays true until that task returns, so waiting here would never end.
    if (OnSyncThread()) return;
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return queue_.empty() && !busy_; });
}

void SyncDispatcher::Run() {
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, nothing left
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        guard.unlock();
        task();
        guard.lock();
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}

}  // namespace lumen::audio::detail
