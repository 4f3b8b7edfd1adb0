#include "radio/directory_task.h"

#include <system_error>
#include <utility>
#include <vector>

#include "base/log.h"
#include "net/cancel_scope.h"

namespace lumen::radio {

namespace {

struct Abandoned {
    std::mutex mutex;
    std::vector<std::thread> threads;
};

// Never destroyed: the list is joined explicitly, before the program's statics go away.
Abandoned& AbandonedThreads() {
    static Abandoned* abandoned = new Abandoned();
    return *abandoned;
}

}  // namespace

DirectoryTask::DirectoryTask(Work work, Post post) : shared_(std::make_shared<Shared>()) {
    try {
        thread_ = std::thread([shared = shared_, work = std::move(work), post = std::move(post)] {
            Finish finish;
            {
                net::CancelScope scope(shared->cancel);
                finish = work();
            }
            // Under the lock, so that a Cancel() returning means nothing is posted after it.
            // Done before the post: whoever runs the outcome may join this thread at once.
            std::lock_guard lock(shared->mutex);
            shared->done.store(true);
            if (!shared->cancel.load() && finish && post) post(std::move(finish));
        });
    } catch (const std::system_error& error) {
        Log("Radio", std::string("no worker thread: ") + error.what());
    }
}

DirectoryTask::~DirectoryTask() {
    Cancel();
    if (!thread_.joinable()) return;
    if (shared_->done.load()) {
        thread_.join();
        return;
    }
    Abandoned& abandoned = AbandonedThreads();
    std::lock_guard lock(abandoned.mutex);
    abandoned.threads.push_back(std::move(thread_));
}

void DirectoryTask::Cancel() {
    std::lock_guard lock(shared_->mutex);
    shared_->cancel.store(true);
}

void JoinAbandonedDirectoryTasks() {
    std::vector<std::thread> threads;
    {
        Abandoned& abandoned = AbandonedThreads();
        std::lock_guard lock(abandoned.mutex);
        threads.swap(abandoned.threads);
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace lumen::radio
