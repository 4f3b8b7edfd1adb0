// YouTube on the switchboard: the window command (Ctrl+Y), "Test YouTube playback", clearing
// the audio cache, and yt-dlp's place found at start-up.
#pragma once

#include <filesystem>
#include <string>

namespace lumen {

class Switchboard;
class UiPort;
class YouTubePlayback;
namespace youtube {
class YtdlpSelfUpdate;
}

void RegisterYouTubeRoutes(Switchboard& switchboard, UiPort& ui, YouTubePlayback& playback);

// The yt-dlp update: its outcome stores the installed tag in `settings_file` (on the main
// thread, like every other write of that file), and its thread stops at exit.
void RegisterYtdlpUpdateRoutes(Switchboard& switchboard, youtube::YtdlpSelfUpdate& update,
                               const std::filesystem::path& settings_file);

// The texts of "Test YouTube playback" for a yt-dlp found at `path` that printed `version`
// (empty: it did not run), and the log file's place.
std::string YtdlpWorkingText(const std::string& path, const std::string& version, bool video_engine,
                             const std::string& log_file);

}  // namespace lumen
