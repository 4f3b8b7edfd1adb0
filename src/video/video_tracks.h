// What the Video menu does to the playing video: subtitles, audio tracks, the aspect ratio and
// screenshots, each announced. Main thread; nothing happens without a player.
#pragma once

#include <string>

namespace lumen::video {

// The next subtitle track: "Subtitle: " + its title or language, or "Subtitles off".
void CycleSubtitles();
// Adds `path` as a subtitle track: "Subtitle loaded" or "Failed to load subtitle".
void LoadSubtitleFile(const std::string& path);
void SubtitlesOff();
// The next audio track: "Audio: " + its title or language (nothing when it has neither).
void CycleAudioTrack();
// Auto, 4:3, 16:9, 16:10, 2.35:1, then Auto again: "Aspect: " + the name.
void CycleAspectRatio();
int AspectIndex();
void ResetAspectRatio();
// Saved by the player into the Pictures folder: "Screenshot saved".
void TakeScreenshot();

}  // namespace lumen::video
