// The "now playing" facade: what is open, how far it has got and which engine plays it, asked
// in one place instead of each caller checking the played stream, the engine or the video
// player itself. Main thread.
#pragma once

#include <cstdint>

#include "playback/media_state.h"

namespace lumen::tempo {
class TempoProcessor;
}

namespace lumen::playback {

enum class PlayState { kStopped, kPlaying, kPaused, kStalled };

// The played stream; 0 when nothing is open.
uint32_t PlayedStream();
bool HasStream();
// A URL stream without a length (internet radio).
bool IsLive();
MediaKind CurrentMediaKind();
bool IsVideo();
// A played stream or a video is open.
bool HasMedia();

// The time-stretch engine that plays the stream: set while a stream is open and the engine
// holds it, else nullptr.
tempo::TempoProcessor* ActiveEngine();
// Seconds from the video player for a video, else from the active engine; 0 without either
// (the length is 0 as well when unknown).
double CurrentPositionSeconds();
double CurrentLengthSeconds();
// Moves the active engine to `seconds`; nothing without one.
void SetEnginePosition(double seconds);

// The video player's state for a video (playing, paused, else stopped), else the played
// stream's; stopped when nothing is open.
PlayState CurrentPlayState();

}  // namespace lumen::playback
