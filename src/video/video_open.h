// Opening a video file or a video-site link in the video engine, in place of whatever audio was
// open, and the engine's registration as the video player of opening and the transport.
#pragma once

#include <string>

namespace lumen::video {

// Closes the audio, starts the player if needed, shows the surface and loads the file or URL
// (at the playback volume and mute). False after a failure, which is spoken.
bool OpenVideoFile(const std::string& path);
bool OpenVideoUrl(const std::string& url);

// Makes this engine the video player that opening media, the transport and the "now playing"
// facade use (playback/video_port.h). Unregister at exit or in tests.
void RegisterVideoPlayer();
void UnregisterVideoPlayer();

}  // namespace lumen::video
