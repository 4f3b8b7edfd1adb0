// The one queue of episode downloads of the program: at most three transfers at a time, each on
// a worker thread of its own. A transfer writes "<file>.part" and renames it when complete, so
// an unfinished file never has the final name. Workers only transfer and post their result; the
// main thread enqueues, takes the results (OnDownloadFinished), starts the next jobs and speaks
// one summary when the queue has become idle.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/http_client.h"
#include "podcasts/episode_files.h"

namespace lumen::podcasts {

inline constexpr int kMaxActiveDownloads = 3;

struct DownloadQueuePorts {
    // Any thread: hands (job id, success) to the main thread, which calls OnDownloadFinished.
    std::function<void(int id, bool success)> post_finished;
    // Main thread: the summary, spoken with interruption.
    std::function<void(const std::string& text)> speak;
    // Worker thread: the transfer itself; false on failure. It deletes its partial file when
    // it fails or `cancel` is set, and keeps `counts` up to date as it writes. By default
    // net::DownloadUrlToFile.
    std::function<bool(const std::string& url, const std::filesystem::path& destination,
                       const std::atomic<bool>& cancel, net::TransferCounts* counts)>
        transfer;
};

// One running transfer, as read on demand.
struct DownloadProgress {
    int id = 0;
    std::filesystem::path path;  // the final name
    std::uintmax_t bytes = 0;    // written so far
    std::uintmax_t length = 0;   // the whole episode; 0 while unknown
};

struct DownloadQueueState {
    std::vector<DownloadProgress> active;
    int pending = 0;
    int batch_total = 0;
    int completed = 0;
    int failed = 0;
};

// The name a transfer writes to until it is complete.
std::filesystem::path PartialDownloadPath(const std::filesystem::path& path);

class DownloadQueue {
public:
    explicit DownloadQueue(DownloadQueuePorts ports);
    // Cancels and joins every worker.
    ~DownloadQueue();
    DownloadQueue(const DownloadQueue&) = delete;
    DownloadQueue& operator=(const DownloadQueue&) = delete;

    // One episode: a new batch of one. Dropped when its URL is queued or running, or its file
    // exists.
    void EnqueueDownload(const std::string& url, const std::filesystem::path& path);
    // A batch; the same entries are dropped.
    void EnqueueDownloads(const std::vector<EpisodeDownload>& downloads);
    // Main thread, for every result posted. Unknown ids (after CancelAllDownloads) are ignored.
    void OnDownloadFinished(int id, bool success);
    // At exit: running transfers are told to stop and their workers joined; pending jobs go.
    void CancelAllDownloads();

    // Any thread: a consistent snapshot, taken under the queue's lock (the byte counts are
    // atomics the workers update).
    DownloadQueueState State() const;
    bool Idle() const;

private:
    struct Job {
        int id = 0;
        std::string url;
        std::filesystem::path path;
        std::shared_ptr<std::atomic<bool>> cancel;
        std::shared_ptr<net::TransferCounts> counts;  // shared with the worker
        std::thread thread;
    };
    bool QueuedOrRunning(const std::string& url) const;                      // lock held
    bool Accept(const std::string& url, const std::filesystem::path& path);  // lock held
    void StartJobs();
    void RunTransfer(int id, const std::string& url, const std::filesystem::path& path,
                     const std::atomic<bool>& cancel, net::TransferCounts& counts) const;

    DownloadQueuePorts ports_;
    mutable std::mutex lock_;
    std::deque<Job> pending_;
    std::map<int, Job> active_;
    int next_id_ = 1;
    int batch_total_ = 0;
    int completed_ = 0;
    int failed_ = 0;
};

// The summary spoken when the queue becomes idle: "Download complete" / "Download failed" for a
// batch of one (by `last_success`), else "%d complete, %d failed" or "%d downloads complete".
std::string DownloadSummary(int batch_total, int completed, int failed, bool last_success);

// The program's queue, created on first use with the ports set last (InitEpisodeDownloads).
void InitEpisodeDownloads(DownloadQueuePorts ports);
DownloadQueue& EpisodeDownloads();
// At exit: cancels and joins, then destroys the queue.
void ShutdownEpisodeDownloads();

}  // namespace lumen::podcasts
