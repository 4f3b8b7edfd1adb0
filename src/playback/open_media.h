// Turning a path or a URL into a playing stream: the decoding source, the played stream built
// over it by the time-stretch engine, the effect chain, and the end-of-track and metadata
// callbacks.
#pragma once

#include <cstdint>
#include <string>

namespace lumen::playback {

// Opens and starts playing; false after a failure (a message may have been shown).
bool OpenMedia(const std::string& path);
// The URL branch; with `quiet` no message box is shown (but the scheme warning is).
bool OpenUrl(const std::string& url, bool quiet);

// Lets reverb, echo and convolution ring out after the end of the played stream when that end
// stops playing (the last item, or no auto-advance); otherwise the next item follows at once.
// Called after opening and when an effect is switched.
void UpdateEffectTail();

// Closes whatever audio is open (streams, syncs, effects) and releases the engine.
void CloseAudio();

// The default SoundFont loaded at start (0 when none).
uint32_t DefaultSoundFont();
void SetDefaultSoundFontHandle(uint32_t font);

// The 15 video extensions (whether the video engine can play them is the engine's question).
bool IsVideoFile(const std::string& path);
// The user's message for a library error code opening a file or a URL (English key).
const char* FileErrorText(int code);
const char* UrlErrorText(int code);

}  // namespace lumen::playback
