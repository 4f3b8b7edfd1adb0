// Worker threads of a feature (the update checks, downloads). They are joined, never left running:
// at exit they are told to stop, and every network request they make ends on that signal.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lumen {

// Set once, at exit; workers read it and may wait on it.
class StopSignal {
public:
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
    }
    const std::atomic<bool>& flag() const { return stopped_; }
    // Waits `duration` unless stopped first; true when stopped.
    bool WaitFor(std::chrono::milliseconds duration) const {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, duration, [this] { return stopped_.load(); });
    }

private:
    std::atomic<bool> stopped_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
};

class WorkerThreads {
public:
    using Task = std::function<void(const StopSignal& stop)>;

    WorkerThreads() = default;
    ~WorkerThreads() {
        stop_.Stop();
        JoinAll();
    }
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Runs `task` on a thread of its own. Threads that have finished are joined first.
    void Start(Task task) {
        JoinFinished();
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread thread([this, task = std::move(task), done] {
            task(stop_);
            done->store(true);
        });
        workers_.push_back({std::move(thread), std::move(done)});
    }
    void StopAll() { stop_.Stop(); }
    void JoinAll() {
        for (Worker& worker : workers_)
            if (worker.thread.joinable()) worker.thread.join();
        workers_.clear();
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void JoinFinished() {
        std::erase_if(workers_, [](Worker& worker) {
            if (!worker.done->load()) return false;
            worker.thread.join();
            return true;
        });
    }

    StopSignal stop_;
    std::vector<Worker> workers_;
};

}  // namespace lumen
