// The video engine as opening, the transport and the "now playing" facade see it. The video
// feature registers its player at start; without one, video files count as unplayable.
// Main thread.
#pragma once

#include <string>

namespace lumen::playback {

class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;

    // Whether the engine's library could be loaded (tried once, then remembered), and why not.
    virtual bool Available() = 0;
    virtual std::string LastError() = 0;

    // Open and start playing; false after a failure (already spoken).
    virtual bool OpenFile(const std::string& path) = 0;
    virtual bool OpenUrl(const std::string& url) = 0;

    // Leaves the player idle (another medium is being opened).
    virtual void StopPlayer() = 0;
    // Stop: the player idle, the video surface hidden and the window back to its normal size.
    virtual void Close() = 0;
    // Audio took over: the surface, if shown, is hidden and the window gets its normal size.
    virtual void HideSurface() = 0;

    virtual void Resume() = 0;
    virtual void Pause() = 0;
    virtual void SeekRelative(double seconds) = 0;
    virtual void SeekAbsolute(double seconds) = 0;
    virtual void SetVolume(float volume) = 0;  // 1.0 = 100 %
    virtual void SetMute(bool muted) = 0;

    virtual double Position() = 0;
    virtual double Duration() = 0;
    virtual bool IsPaused() = 0;
    virtual bool IsPlaying() = 0;
    virtual std::string MediaTitle() = 0;
};

// The registered player, or nullptr.
VideoPlayer* Video();
void SetVideoPlayer(VideoPlayer* player);

}  // namespace lumen::playback
