// Directory work that waits on the network (a search, the streams of a station), run on a
// thread of its own so that the radio dialog keeps answering keys. The work returns what is
// to be done with its outcome; that is handed to `post`, which runs it on the main thread,
// unless the task was cancelled first: a cancelled task's outcome is dropped, and its requests
// end soon after the cancel.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace lumen::radio {

class DirectoryTask {
public:
    using Finish = std::function<void()>;
    using Work = std::function<Finish()>;
    // Queues `finish` for the main thread (called on the worker).
    using Post = std::function<void(Finish finish)>;

    DirectoryTask(Work work, Post post);
    // Cancels; a worker still waiting on the network is left to end on its own, and joined at
    // exit (see JoinAbandonedDirectoryTasks).
    ~DirectoryTask();
    DirectoryTask(const DirectoryTask&) = delete;
    DirectoryTask& operator=(const DirectoryTask&) = delete;

    // The outcome will not be posted (also when the work is just finishing).
    void Cancel();
    bool Started() const { return thread_.joinable(); }

private:
    struct Shared {
        std::mutex mutex;
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
    };
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// Joins the workers of cancelled tasks that were still running (their requests end promptly
// once cancelled). Called once at exit; tests call it to leave no thread behind.
void JoinAbandonedDirectoryTasks();

}  // namespace lumen::radio
