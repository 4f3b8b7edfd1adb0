/*
 * Plays a YouTube video by one of several paths and brings background downloads back to the main
 * thread. In video mode the watch page opens as a URL. Otherwise cached audio plays; failing that,
 * the video engine streams the page without its picture while a worker caches the audio; failing
 * that, the audio is downloaded before playing. Workers post kYouTubeDownloaded with a
 * DownloadedAudio payload, and OnDownloaded, run from the switchboard, swaps the stream for the
 * cached file or opens the fresh download. All workers share one cancel flag, which Shutdown
 * raises and clears after joining them.
 */
#include "shell/youtube_playback.h"

#include "base/command_ids.h"
#include "base/log.h"
#include "base/text_table.h"
#include "playback/chapters.h"
#include "playback/media_state.h"
#include "playback/now_playing.h"
#include "playback/open_media.h"
#include "playback/transport.h"
#include "playback/video_port.h"
#include "shell/switchboard.h"
#include "speech/speech_queue.h"
#include "store/settings.h"
#include "store/settings_file.h"
#include "video/mpv_library.h"
#include "video/video_engine.h"
#include "video/video_open.h"
#include "youtube/audio_cache.h"
#include "youtube/youtube_search.h"

namespace lumen {

namespace {

void Say(const char* key) {
    speech::speak(text::LookUpText(key), true);
}

// What a finished cache download carries to the main thread.
struct DownloadedAudio {
    std::string id;
    // True when the audio was already streaming and the file only replaces the stream; false when
    // playback waited for this download.
    bool streamed = false;
};

// The video engine plays the watch page without its picture.
bool StreamInVideoEngine(const std::string& url) {
    if (!video::IsVideoEngineAvailable()) return false;
    // The video track is disabled so that only the audio plays. If the open fails it is
    // re-enabled, so later video playback keeps its picture.
    video::SetVideoTrackEnabled(false);
    if (video::OpenVideoUrl(url)) return true;
    video::SetVideoTrackEnabled(true);
    return false;
}

}  // namespace

YouTubePlayback::YouTubePlayback(Switchboard& switchboard)
    : switchboard_(switchboard), streamer_(StreamInVideoEngine) {
    // The handler captures this, so the object must outlive any dispatch of kYouTubeDownloaded.
    switchboard_.OnMessage(msg::kYouTubeDownloaded, [this](PostedMessage& m) {
        if (const auto* done = std::any_cast<DownloadedAudio>(&m.payload))
            OnDownloaded(done->id, done->streamed);
    });
}

YouTubePlayback::~YouTubePlayback() {
    Shutdown();
}

void YouTubePlayback::Shutdown() {
    // The join below waits until each worker's work returns. Clearing the flag afterwards lets
    // later workers run normally.
    cancel_ = true;
    WaitForWorkers();
    cancel_ = false;
}

void YouTubePlayback::WaitForWorkers() {
    std::vector<Worker> workers;
    {
        std::lock_guard lock(workers_lock_);
        // The list is swapped out under the lock and joined without it, so StartWorker is not held
        // up during the joins.
        workers.swap(workers_);
    }
    for (auto& worker : workers)
        if (worker.thread.joinable()) worker.thread.join();
}

void YouTubePlayback::StartWorker(std::function<void(const std::atomic<bool>& cancel)> work) {
    std::lock_guard lock(workers_lock_);
    // Finished workers are joined here, so a long session keeps no dead threads.
    std::erase_if(workers_, [](Worker& w) {
        // done is set only after work returns, so this join waits only for the thread to exit.
        if (!w.done->load()) return false;
        w.thread.join();
        return true;
    });
    // The flag is shared between the record and the thread, so it stays valid when the Worker
    // moves within the vector.
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::thread([this, done, work = std::move(work)] {
                            work(cancel_);
                            *done = true;
                        }),
                        done});
}

bool YouTubePlayback::PlayYouTubeVideo(const std::string& id) {
    youtube::CleanupYouTubeTemp();
    // Clearing these makes results of earlier requests stale: OnDownloaded ignores streams no
    // longer pending and downloads whose id no longer matches.
    streaming_pending_ = false;
    downloading_id_.clear();
    const std::string url = youtube::WatchPageUrl(id);

    if (store::AppSettings().video_mode) {
        const bool ok = playback::OpenUrl(url, true);
        Say(ok ? "Playing video" : "Failed to load video");
        return ok;
    }
    if (PlayFromCache(id)) return true;
    if (StartStreaming(id)) return true;

    // Without the video engine the audio is fetched first; the window stays free meanwhile.
    Say("Downloading audio");
    downloading_id_ = id;
    StartWorker([this, id](const std::atomic<bool>& cancel) {
        youtube::DownloadToCache(id, &cancel);
        // This posts even after a failed or cancelled download. If the id still matches,
        // OnDownloaded finds no cached file and says it failed.
        switchboard_.PostMessage(msg::kYouTubeDownloaded, 0, 0, DownloadedAudio{id, false});
    });
    return true;
}

bool YouTubePlayback::PlayFromCache(const std::string& id) {
    if (youtube::GetCachedAudio(id).empty()) return false;
    youtube::FinishCacheRefresh(id);
    // The path is fetched again after FinishCacheRefresh. An empty result there, or a failed open,
    // falls through to streaming.
    const auto cached = youtube::GetCachedAudio(id);
    if (cached.empty() || !playback::OpenMedia(cached.string())) return false;
    Say("Playing from cache");
    if (playback::HasChapters()) {
        youtube::WriteCacheMarker(id);
    } else if (youtube::CacheRefreshNeeded(id)) {
        StartWorker(
            [id](const std::atomic<bool>& cancel) { youtube::RunCacheRefresh(id, &cancel); });
    }
    return true;
}

bool YouTubePlayback::StartStreaming(const std::string& id) {
    if (!streamer_ || !streamer_(youtube::WatchPageUrl(id))) return false;
    if (playback::Video() != nullptr) playback::Video()->HideSurface();
    playback::Media().video_shown = false;
    Say("Streaming, effects will activate shortly");
    streamed_id_ = id;
    streaming_pending_ = true;
    StartWorker([this, id](const std::atomic<bool>& cancel) {
        // Only a non-empty result is posted; a failed or cancelled download leaves the stream
        // playing untouched.
        if (!youtube::DownloadToCache(id, &cancel).empty())
            switchboard_.PostMessage(msg::kYouTubeDownloaded, 0, 0, DownloadedAudio{id, true});
    });
    return true;
}

void YouTubePlayback::OnDownloaded(const std::string& id, bool streamed) {
    if (!streamed) {
        // A later choice made this download stale.
        if (id != downloading_id_) return;
        downloading_id_.clear();
        const auto cached = youtube::GetCachedAudio(id);
        if (!cached.empty() && playback::OpenMedia(cached.string()))
            Say("Playing");
        else
            Say("Failed to play this video");
        return;
    }
    // A stream result counts only while that same stream is still pending. A newer play request or
    // an earlier swap makes it stale.
    if (!streaming_pending_ || id != streamed_id_) return;
    streaming_pending_ = false;
    const auto cached = youtube::GetCachedAudio(id);
    if (cached.empty()) return;
    // The stream's position is read before the player stops and is restored in the cached file
    // only past one second. 42.5 s resumes at 42.5; 0.8 s starts from the top.
    const double position = playback::CurrentPositionSeconds();
    if (playback::Video() != nullptr) {
        playback::Video()->StopPlayer();
        // StreamInVideoEngine disabled the video track, so it is re-enabled here, and the surface
        // stays hidden.
        video::SetVideoTrackEnabled(true);
        playback::Video()->HideSurface();
    }
    playback::Media().video_shown = false;
    if (!playback::OpenMedia(cached.string())) return;
    if (position > 1.0) playback::SeekTo(position);
    Say("Effects activated");
}

}  // namespace lumen
