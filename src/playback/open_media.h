// Turning a path or a URL into a playing stream: the decoding source, the played stream built
// over it by the time-stretch engine, the effect chain, and the end-of-track and metadata
// callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lumen::playback {

// Opens and starts playing; false after a failure (a message may have been shown). A URL is
// opened in the background: true then means the open has started (OpenPending), and the rest
// happens in FinishPendingOpen.
bool OpenMedia(const std::string& path);
// The URL branch; with `quiet` no message box is shown (but the scheme warning is). "Loading"
// is spoken once when the open starts.
bool OpenUrl(const std::string& url, bool quiet);

// A URL is being opened in the background (Media().opening is set meanwhile).
bool OpenPending();
// What to do once the pending open has ended (main thread; true when it plays). Replaced by
// each open; dropped when the open is cancelled.
void WhenOpened(std::function<void(bool opened)> next);
// Main thread, when the background open has posted that it is ready: builds the played stream
// or shows the error, then runs what WhenOpened gave.
void FinishPendingOpen();
// Drops a pending open (Escape, Stop): nothing plays and nothing is said.
void CancelOpen();
// Drops a pending open and waits for the background work to end (at exit).
void ShutdownOpening();

// Lets reverb, echo and convolution ring out after the end of the played stream when that end
// stops playing (the last item, or no auto-advance); otherwise the next item follows at once.
// Called after opening and when an effect is switched.
void UpdateEffectTail();

// Closes whatever audio is open (streams, syncs, effects) and releases the engine; a pending
// open is dropped too.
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
