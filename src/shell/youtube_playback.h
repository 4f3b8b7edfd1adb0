// Playing a YouTube video as audio, so tempo, pitch and effects apply: from the cache when it
// is there, else streamed by the video engine (audio only) while the audio downloads into the
// cache, and then handed over to the cached file at the same position. Main thread, except the
// workers it owns, which only run yt-dlp and post their outcome.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumen {

class Switchboard;

class YouTubePlayback {
public:
    explicit YouTubePlayback(Switchboard& switchboard);
    ~YouTubePlayback();
    YouTubePlayback(const YouTubePlayback&) = delete;
    YouTubePlayback& operator=(const YouTubePlayback&) = delete;

    // The play command of the YouTube window and of pasted video links.
    bool PlayYouTubeVideo(const std::string& id);
    // The cache download of `id` ended (kYouTubeDownloaded); `streamed` tells the hand-over
    // from the plain download.
    void OnDownloaded(const std::string& id, bool streamed);
    // Ends the workers (the exit sequence).
    void Shutdown();
    // Waits until the workers have finished on their own (tests).
    void WaitForWorkers();

    bool streaming_pending() const { return streaming_pending_.load(); }
    // What starts the audio-only stream of a watch page; the video engine unless a test
    // stands in for it. False when it cannot stream.
    using Streamer = std::function<bool(const std::string& url)>;
    void SetStreamer(Streamer streamer) { streamer_ = std::move(streamer); }

private:
    bool PlayFromCache(const std::string& id);
    bool StartStreaming(const std::string& id);
    void StartWorker(std::function<void(const std::atomic<bool>& cancel)> work);

    Switchboard& switchboard_;
    std::atomic<bool> streaming_pending_{false};
    std::string streamed_id_;
    std::string downloading_id_;  // the plain download of the video chosen last
    Streamer streamer_;
    std::atomic<bool> cancel_{false};
    std::mutex workers_lock_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers_;
};

}  // namespace lumen
