/*
 * Runs each URL open on its own thread and hands the result back by serial number. Every Start or
 * Cancel raises serial_. A worker posts its stream into ready_ only if its serial is still current
 * and its cancel flag is unset; otherwise it frees the stream itself. Take hands over only a
 * result whose serial matches, so a stale open is never taken. Finished workers are joined at the
 * next Start, and Shutdown joins the rest.
 */
#include "playback/url_opener.h"

#include "audio/audio_library.h"

namespace lumen::playback {

UrlOpener::~UrlOpener() {
    Shutdown();
}

void UrlOpener::JoinFinished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done.load()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void UrlOpener::Start(const std::string& url, uint32_t flags, std::function<void()> ready) {
    Cancel();
    JoinFinished();
    uint64_t serial;
    {
        std::lock_guard guard(lock_);
        serial = ++serial_;
    }
    pending_ = true;
    Worker& worker = workers_.emplace_back();
    worker.cancel = std::make_shared<std::atomic<bool>>(false);
    // The worker holds `done` by reference. The reference stays valid because std::list nodes do
    // not move while other workers are added or erased.
    worker.thread = std::thread([this, url, flags, serial, ready = std::move(ready),
                                 cancel = worker.cancel, &done = worker.done] {
        const audio::Handle stream = audio::CreateUrlStream(url, flags, cancel);
        const int error = audio::LastError();
        bool wanted = false;
        {
            std::lock_guard guard(lock_);
            if (serial == serial_ && !cancel->load()) {
                ready_ = std::make_pair(serial, Result{stream, error});
                wanted = true;
            }
        }
        if (!wanted && stream != 0) audio::StreamFree(stream);
        if (wanted && ready) ready();
        done.store(true);
    });
}

void UrlOpener::Cancel() {
    uint32_t orphan = 0;
    {
        std::lock_guard guard(lock_);
        ++serial_;  // whatever is still running no longer counts
        // A result that was posted but never taken is freed here, after the lock is released.
        if (ready_) orphan = ready_->second.stream;
        ready_.reset();
    }
    for (Worker& worker : workers_) worker.cancel->store(true);
    pending_ = false;
    if (orphan != 0) audio::StreamFree(orphan);
}

std::optional<UrlOpener::Result> UrlOpener::Take() {
    std::lock_guard guard(lock_);
    if (!pending_ || !ready_ || ready_->first != serial_) return std::nullopt;
    Result result = ready_->second;
    ready_.reset();
    pending_ = false;
    return result;
}

void UrlOpener::Shutdown() {
    Cancel();
    for (Worker& worker : workers_) worker.thread.join();
    workers_.clear();
}

}  // namespace lumen::playback
