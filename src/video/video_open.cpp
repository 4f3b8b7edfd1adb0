/*
 * Opens a file or link in the video engine in place of the current audio, and adapts the engine to
 * the playback::VideoPlayer interface through a single EnginePlayer that RegisterVideoPlayer
 * installs. OpenInPlayer works in this order: it marks the media as opening, closes the audio and
 * releases the tempo processor, starts the engine on first use, shows the surface and loads the
 * target. It then resumes, applies volume and mute, clears the chapters, records the media state
 * and publishes TrackChanged.
 */
#include "video/video_open.h"

#include "base/event_hub.h"
#include "base/log.h"
#include "base/player_events.h"
#include "base/text_table.h"
#include "playback/chapters.h"
#include "playback/media_state.h"
#include "playback/open_media.h"
#include "playback/transport.h"
#include "playback/video_port.h"
#include "speech/speech_queue.h"
#include "store/settings_file.h"
#include "tempo/tempo_processor.h"
#include "video/mpv_library.h"
#include "video/video_engine.h"
#include "video/video_surface.h"

namespace lumen::video {

namespace {

bool StartWithSurface() {
    VideoSurface* surface = Surface();
    // No surface or no native window gives 0, which makes the engine start with the null video
    // output and play only the sound.
    const uint64_t window = surface != nullptr ? surface->NativeWindowId() : 0;
    if (window == 0)
        LogFormat("MPV", "No native window on the '%s' platform: video plays as audio only",
                  surface != nullptr ? surface->PlatformName().c_str() : "none");
    return StartVideoEngine(window);
}

bool OpenInPlayer(const std::string& target, bool is_file) {
    playback::MediaState& media = playback::Media();
    // Stays set for the whole open and is cleared on every return path below.
    media.opening = true;
    // The audio is closed before the engine even starts, so after a failure below nothing is left
    // playing.
    playback::CloseAudio();
    tempo::ReleaseTempoProcessor();
    if (!IsVideoEngineStarted() && !StartWithSurface()) {
        speech::speak(text::LookUpText("Failed to initialize video engine"), true);
        media.opening = false;
        return false;
    }
    ShowVideoSurface();
    if (!LoadVideo(target)) {
        speech::speak(
            text::LookUpText(is_file ? "Failed to load video" : "Failed to load video URL"), true);
        media.opening = false;
        return false;
    }
    // At the end of a file the player stays paused on its last frame; the new one plays.
    VideoResume();
    SetVideoVolume(store::AppSettings().volume);
    SetVideoMute(playback::Muted());
    playback::LoadChapters(0);  // the chapters of the audio before belong to it
    media.kind = playback::MediaKind::kVideo;
    media.video_shown = true;
    // Only a file clears live; a link keeps whatever live state the media had.
    if (is_file) media.live = false;
    media.opening = false;
    events::Publish(events::TrackChanged{});
    return true;
}

class EnginePlayer : public playback::VideoPlayer {
public:
    bool Available() override { return IsVideoEngineAvailable(); }
    std::string LastError() override { return VideoEngineLastError(); }
    bool OpenFile(const std::string& path) override { return OpenVideoFile(path); }
    bool OpenUrl(const std::string& url) override { return OpenVideoUrl(url); }
    void StopPlayer() override { VideoStop(); }
    // Unlike StopPlayer, this also hides the surface, which gives the window back its normal size.
    void Close() override {
        VideoStop();
        HideVideoSurface();
    }
    void HideSurface() override { HideVideoSurface(); }
    void Resume() override { VideoResume(); }
    void Pause() override { VideoPause(); }
    void SeekRelative(double seconds) override { VideoSeekRelative(seconds); }
    void SeekAbsolute(double seconds) override { VideoSeekAbsolute(seconds); }
    void SetVolume(float volume) override { SetVideoVolume(volume); }
    void SetMute(bool muted) override { SetVideoMute(muted); }
    double Position() override { return VideoPosition(); }
    double Duration() override { return VideoDuration(); }
    bool IsPaused() override { return VideoIsPaused(); }
    bool IsPlaying() override { return VideoIsPlaying(); }
    std::string MediaTitle() override { return VideoMediaTitle(); }
};

EnginePlayer g_player;

}  // namespace

bool OpenVideoFile(const std::string& path) {
    return OpenInPlayer(path, true);
}

bool OpenVideoUrl(const std::string& url) {
    return OpenInPlayer(url, false);
}

void RegisterVideoPlayer() {
    playback::SetVideoPlayer(&g_player);
}

void UnregisterVideoPlayer() {
    // Clears the port only while this engine is the registered player, so another player set in
    // its place stays.
    if (playback::Video() == &g_player) playback::SetVideoPlayer(nullptr);
}

}  // namespace lumen::video
