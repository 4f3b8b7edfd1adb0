// The texts of the status bar's three parts and of the window title, from a snapshot of the
// playing state. All texts come out in the interface language.
#pragma once

#include <string>

#include "playback/now_playing.h"

namespace lumen {

using PlayState = playback::PlayState;

struct StatusSnapshot {
    double position = 0;  // seconds
    double length = 0;    // seconds; 0 or less when unknown
    float volume = 1.0f;
    PlayState state = PlayState::kStopped;
    bool is_video = false;
    bool video_shown = false;
    int bitrate_kbps = 0;
    bool variable_bitrate = false;
    bool recording = false;
};

struct StatusTexts {
    std::string time;
    std::string volume;
    std::string state;
};

StatusTexts ComposeStatusTexts(const StatusSnapshot& snapshot);

struct TitleSnapshot {
    bool show_title_in_window = true;
    bool is_video = false;
    std::string video_title;  // the video engine's media title
    bool has_current_item = false;
    std::string current_entry;  // path or URL of the current playlist item
    std::string track_title;    // the title text of the track information
};

std::string ComposeWindowTitle(const TitleSnapshot& snapshot);

}  // namespace lumen
