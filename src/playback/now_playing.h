// The "now playing" facade: what is open, how far it has got and which engine plays it, asked
// in one place instead of each caller checking the played stream and the engine itself.
// Main thread.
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

// The time-stretch engine that plays the stream: set while a stream is open and the engine
// holds it, else nullptr.
tempo::TempoProcessor* ActiveEngine();
// Seconds from the active engine; 0 without one (the length is 0 as well when unknown).
double CurrentPositionSeconds();
double CurrentLengthSeconds();
// Moves the active engine to `seconds`; nothing without one.
void SetEnginePosition(double seconds);

// The played stream's state; stopped when nothing is open.
PlayState CurrentPlayState();

}  // namespace lumen::playback
