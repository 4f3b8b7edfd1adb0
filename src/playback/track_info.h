// What is known about the current media, as spoken answers (keys 0 to 9), as the texts of the
// information windows (Shift with 0 to 9), as the track announcement and on a new stream title.
#pragma once

#include <string>

#include "playback/tag_fields.h"

namespace lumen::playback {

// The tags of the current media (the decoding source as opened).
TagSource CurrentTags();

// The answer for key 0..9 (1 = title), in the interface language.
std::string TrackInfoAnswer(int key);
void SpeakTrackInfo(int key);

struct InfoWindow {
    std::string caption;
    std::string text;
};
// The window for Shift+key (1 = title ... 0 = file name).
InfoWindow TrackInfoWindow(int key);

// "artist - title", the title, or the file name of `entry`.
std::string TrackAnnouncement(const std::string& entry);
void AnnounceTrack(const std::string& entry);

// The title shown in the window title: the Shift+1 text.
std::string TitleText();

// Message 1027: the stream title changed. Returns the new title (empty when none).
std::string OnStreamMetadata(bool announce);

// Kbps: the source's bitrate attribute, else the one remembered at open, else "icy-br".
int GetCurrentBitrate();

}  // namespace lumen::playback
