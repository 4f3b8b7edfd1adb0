// Opening URLs off the main thread. The connection and the pre-buffer are made on a worker;
// the main thread only starts an open and later takes its stream (or its error) when the
// worker has posted that it is ready. An open that is dropped (Escape, Stop, another open)
// frees its stream on the worker, and nothing ever waits for the network on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace lumen::playback {

class UrlOpener {
public:
    UrlOpener() = default;
    // Drops the pending open and waits for every worker (at exit).
    ~UrlOpener();
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;

    // Main thread. Drops any pending open and starts opening `url` (a decode stream); `ready`
    // is called on the worker once the result can be taken.
    void Start(const std::string& url, uint32_t flags, std::function<void()> ready);
    // Main thread: an open was started and its result not yet taken.
    bool Pending() const { return pending_; }
    // Main thread: the pending open is dropped; a stream it made is freed.
    void Cancel();

    struct Result {
        uint32_t stream = 0;  // 0 when the open failed
        int error = 0;        // the library's error code then
    };
    // Main thread: the result of the pending open once it is ready; it is then no longer
    // pending.
    std::optional<Result> Take();

    // Drops the pending open and waits for every worker to end.
    void Shutdown();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> cancel;
        std::atomic<bool> done{false};
    };
    void JoinFinished();

    std::mutex lock_;
    uint64_t serial_ = 0;  // of the open that counts; the lock guards it and `ready_`
    std::optional<std::pair<uint64_t, Result>> ready_;
    bool pending_ = false;       // main thread only
    std::list<Worker> workers_;  // main thread only
};

}  // namespace lumen::playback
