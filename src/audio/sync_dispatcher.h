// The library's sync thread: sync callbacks run here, one at a time, in the order they were
// raised, never on the real-time or update thread. It lives for the whole process.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace lumen::audio::detail {

class SyncDispatcher {
public:
    static SyncDispatcher& Instance();

    void Post(std::function<void()> task);
    // Returns when everything posted before the call has run (at once on the sync thread).
    void WaitIdle();
    bool OnSyncThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    ~SyncDispatcher();

private:
    SyncDispatcher();
    void Run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace lumen::audio::detail
