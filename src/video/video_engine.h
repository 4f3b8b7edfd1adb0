// The video engine: one libmpv player, drawing into the main window's video surface, with a
// background thread that keeps a cached copy of its position, duration and state and posts the
// end of a file to the main thread. Every player call except waiting for events is made on the
// main thread; the cached values may be read from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace lumen::video {

// Creates and configures the player drawing into `window` (0: no window, audio only) and starts
// the event thread. True when a player exists now.
bool StartVideoEngine(uint64_t window);
bool IsVideoEngineStarted();
// At exit: stops the event thread (waiting at most 3 s), destroys the player and resets the
// cached state.
void ShutdownVideoEngine();

// The "loadfile" command with a path or URL; the player replaces whatever it had.
bool LoadVideo(const std::string& target);

void VideoPause();
void VideoResume();
void VideoTogglePause();
void VideoSeekRelative(double seconds);
// Before the player has opened its file the seek waits for it (a bookmark or the last run's
// position right after opening).
void VideoSeekAbsolute(double seconds);
// The player goes idle: position and duration 0.
void VideoStop();

double VideoPosition();
double VideoDuration();
bool VideoIsPaused();
bool VideoIsPlaying();
bool VideoEndReached();
std::string VideoMediaTitle();

void SetVideoVolume(float volume);  // 1.0 = 100 %
void SetVideoMute(bool muted);
// Off plays the audio alone ("vid" = "no").
void SetVideoTrackEnabled(bool on);

// Main thread, on the posted message that the player opened its file.
void OnVideoFileLoaded();

// What tests (and the benchmark) change: the video and audio outputs given to the player
// instead of the settings' ("null" for both where nothing may be shown or heard). Empty keeps
// the normal choice. Takes effect at the next start.
void SetVideoOutputsForTesting(std::string video_output, std::string audio_output);

}  // namespace lumen::video
