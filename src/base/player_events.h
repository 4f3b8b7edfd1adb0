// What the core reports through the event hub. Playback, the playlist and the shell publish
// these after the change; windows subscribe and refresh what they show.
#pragma once

namespace lumen::events {

// Other media was opened.
struct TrackChanged {};
// Played, paused, stopped, or reopened on another device.
struct PlayStateChanged {};
// A seek or a jump moved the position.
struct PositionChanged {};
// The volume or the mute changed.
struct VolumeChanged {};
// Recording started or stopped.
struct RecordingChanged {
    bool recording = false;
};
// The playing stream's metadata brought a title.
struct StreamTitleChanged {};
// The queue was replaced (the hand-over of files from another launch).
struct PlaylistChanged {};
// Another entry of the queue started playing.
struct CurrentItemChanged {
    int index = -1;
};
struct ShuffleChanged {
    bool on = false;
};
// Timer 400: time moves on while a stream plays.
struct ClockTick {};

}  // namespace lumen::events
