/*
 * Runs episode downloads through a pending deque and an active map, both guarded by lock_. Accept
 * queues a job, and StartJobs moves up to kMaxActiveDownloads jobs into active_, each with a
 * thread running RunTransfer. The worker reports through post_finished, and OnDownloadFinished on
 * the main thread removes and joins the job, updates the batch counts, speaks the summary once
 * idle and refills the free slots. The cancel flag and byte counts are shared_ptrs, so a worker
 * keeps them alive after its Job is erased. The process-wide queue is created lazily under a mutex
 * of its own, using the ports stored by InitEpisodeDownloads.
 */
#include "podcasts/download_queue.h"

#include <cstdio>
#include <system_error>

#include "base/log.h"
#include "net/http_client.h"

namespace lumen::podcasts {

namespace fs = std::filesystem;

fs::path PartialDownloadPath(const fs::path& path) {
    fs::path partial = path;
    partial += ".part";
    return partial;
}

DownloadQueue::DownloadQueue(DownloadQueuePorts ports) : ports_(std::move(ports)) {
    // Without an injected transfer, the real HTTP download is used.
    if (!ports_.transfer) ports_.transfer = &net::DownloadUrlToFile;
}

DownloadQueue::~DownloadQueue() {
    CancelAllDownloads();
}

bool DownloadQueue::QueuedOrRunning(const std::string& url) const {
    for (const Job& job : pending_)
        if (job.url == url) return true;
    for (const auto& [id, job] : active_)
        if (job.url == url) return true;
    return false;
}

bool DownloadQueue::Accept(const std::string& url, const fs::path& path) {
    std::error_code ec;
    // With an error_code, fs::exists returns false when the path cannot be checked, so such a job
    // is accepted.
    if (url.empty() || QueuedOrRunning(url) || fs::exists(path, ec)) return false;
    Job job;
    // Ids only grow, so a late result for a cancelled job can never match a newer job.
    job.id = next_id_++;
    job.url = url;
    job.path = path;
    job.cancel = std::make_shared<std::atomic<bool>>(false);
    job.counts = std::make_shared<net::TransferCounts>();
    pending_.push_back(std::move(job));
    return true;
}

void DownloadQueue::EnqueueDownload(const std::string& url, const fs::path& path) {
    {
        std::lock_guard guard(lock_);
        if (!Accept(url, path)) return;
        // Counts reset only when the episode is accepted; a rejected one leaves the current
        // batch's figures alone.
        batch_total_ = 1;
        completed_ = 0;
        failed_ = 0;
    }
    StartJobs();
}

void DownloadQueue::EnqueueDownloads(const std::vector<EpisodeDownload>& downloads) {
    int created = 0;
    {
        std::lock_guard guard(lock_);
        // When nothing is accepted, batch_total_ stays 0, and OnDownloadFinished then speaks no
        // summary.
        batch_total_ = completed_ = failed_ = 0;
        for (const EpisodeDownload& download : downloads)
            if (Accept(download.url, download.path)) ++created;
        batch_total_ = created;
    }
    if (created > 0) StartJobs();
}

void DownloadQueue::RunTransfer(int id, const std::string& url, const fs::path& path,
                                const std::atomic<bool>& cancel,
                                net::TransferCounts& counts) const {
    const fs::path partial = PartialDownloadPath(path);
    bool ok = ports_.transfer(url, partial, cancel, &counts);
    std::error_code ec;
    // A transfer that completes just as cancel is set is still discarded rather than renamed.
    if (ok && !cancel.load()) {
        fs::rename(partial, path, ec);
        ok = !ec;
    } else {
        ok = false;
    }
    if (!ok) fs::remove(partial, ec);
    Log("PODCAST", std::string(ok ? "Episode downloaded: " : "Episode download failed: ") +
                       path.filename().string());
    // Posting is the worker's last act, which the join in OnDownloadFinished relies on.
    if (ports_.post_finished) ports_.post_finished(id, ok);
}

void DownloadQueue::StartJobs() {
    std::vector<int> not_started;
    {
        std::lock_guard guard(lock_);
        while (static_cast<int>(active_.size()) < kMaxActiveDownloads && !pending_.empty()) {
            Job job = std::move(pending_.front());
            pending_.pop_front();
            try {
                // The lambda captures copies of the job's fields, not the Job itself, because the
                // Job is then moved into active_.
                job.thread = std::thread(
                    [this, id = job.id, url = job.url, path = job.path, cancel = job.cancel,
                     counts = job.counts] { RunTransfer(id, url, path, *cancel, *counts); });
            } catch (const std::system_error&) {
                // A job whose thread could not start still goes into active_, with a non-joinable
                // thread, so its failure report below finds it.
                not_started.push_back(job.id);
            }
            active_.emplace(job.id, std::move(job));
        }
    }
    // Finished like any failed job, through the main thread.
    for (int id : not_started)
        if (ports_.post_finished) ports_.post_finished(id, false);
}

std::string DownloadSummary(int batch_total, int completed, int failed, bool last_success) {
    // Example: batch of 5 with 4 completed and 1 failed gives "4 complete, 1 failed"; these texts
    // are not translated here.
    if (batch_total == 1) return last_success ? "Download complete" : "Download failed";
    if (failed > 0)
        return std::to_string(completed) + " complete, " + std::to_string(failed) + " failed";
    return std::to_string(completed) + " downloads complete";
}

void DownloadQueue::OnDownloadFinished(int id, bool success) {
    std::thread finished;
    bool idle = false;
    int total = 0, completed = 0, failed = 0;
    {
        std::lock_guard guard(lock_);
        const auto found = active_.find(id);
        if (found == active_.end()) return;
        // The thread is moved out so that the join happens after lock_ is released.
        finished = std::move(found->second.thread);
        active_.erase(found);
        (success ? completed_ : failed_) += 1;
        idle = active_.empty() && pending_.empty();
        total = batch_total_;
        completed = completed_;
        failed = failed_;
    }
    // The worker posted as its last act: this join is immediate.
    if (finished.joinable()) finished.join();
    // `success` is only this last job's result, which decides the wording for a batch of one.
    if (idle && total > 0 && ports_.speak)
        ports_.speak(DownloadSummary(total, completed, failed, success));
    // Fills the slot just freed from pending_.
    StartJobs();
}

void DownloadQueue::CancelAllDownloads() {
    std::vector<std::thread> running;
    {
        std::lock_guard guard(lock_);
        pending_.clear();
        for (auto& [id, job] : active_) {
            // Flags are set under the lock, and the threads are joined after it is released.
            job.cancel->store(true);
            running.push_back(std::move(job.thread));
        }
    }
    // The transfer checks its flag while it waits as well, so these end promptly.
    for (std::thread& thread : running)
        if (thread.joinable()) thread.join();
    std::lock_guard guard(lock_);
    // Cleared only after the joins. Results the workers posted meanwhile then find no id and are
    // ignored.
    active_.clear();
}

DownloadQueueState DownloadQueue::State() const {
    DownloadQueueState state;
    std::lock_guard guard(lock_);
    for (const auto& [id, job] : active_)
        state.active.push_back(
            {id, job.path, job.counts->written.load(), job.counts->length.load()});
    state.pending = static_cast<int>(pending_.size());
    state.batch_total = batch_total_;
    state.completed = completed_;
    state.failed = failed_;
    return state;
}

bool DownloadQueue::Idle() const {
    std::lock_guard guard(lock_);
    return active_.empty() && pending_.empty();
}

namespace {

// `lock` guards both the stored ports and the lazily built queue.
struct ProcessQueue {
    std::mutex lock;
    DownloadQueuePorts ports;
    std::unique_ptr<DownloadQueue> queue;
};

ProcessQueue& TheQueue() {
    static ProcessQueue process_queue;
    return process_queue;
}

}  // namespace

void InitEpisodeDownloads(DownloadQueuePorts ports) {
    ProcessQueue& q = TheQueue();
    std::lock_guard guard(q.lock);
    q.ports = std::move(ports);
}

DownloadQueue& EpisodeDownloads() {
    ProcessQueue& q = TheQueue();
    std::lock_guard guard(q.lock);
    // The ports are copied at creation; a later InitEpisodeDownloads does not change a queue that
    // already exists.
    if (!q.queue) q.queue = std::make_unique<DownloadQueue>(q.ports);
    return *q.queue;
}

void ShutdownEpisodeDownloads() {
    std::unique_ptr<DownloadQueue> queue;
    {
        ProcessQueue& q = TheQueue();
        std::lock_guard guard(q.lock);
        // Moved out under the lock, so a later EpisodeDownloads call builds a fresh queue with the
        // now empty ports. Cancelling runs outside the lock, and the destructor at scope end then
        // finds nothing left.
        queue = std::move(q.queue);
        q.ports = {};
    }
    if (queue) queue->CancelAllDownloads();
}

}  // namespace lumen::podcasts
