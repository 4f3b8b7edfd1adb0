// YouTube on the switchboard: the window command (Ctrl+Y), "Test YouTube playback", clearing
// the audio cache, and yt-dlp's place found at start-up.
#pragma once

#include <string>

namespace lumen {

class Switchboard;
class UiPort;
class YouTubePlayback;

void RegisterYouTubeRoutes(Switchboard& switchboard, UiPort& ui, YouTubePlayback& playback);

// The texts of "Test YouTube playback" for a yt-dlp found at `path` that printed `version`
// (empty: it did not run), and the log file's place.
std::string YtdlpWorkingText(const std::string& path, const std::string& version, bool video_engine,
                             const std::string& log_file);

}  // namespace lumen
