// Recording what is heard (after tempo, pitch and effects) to WAV, MP3, OGG Vorbis or FLAC.
#pragma once

#include <ctime>
#include <string>

namespace lumen::playback {

// Key R: starts when not recording, stops when recording.
void ToggleRecording();
// Stops if recording (exit, scheduler).
void StopRecording();
bool IsRecording();

// The file name from the template: placeholders replaced, strftime on `when`, and the
// extension of `format` (0 WAV, 1 MP3, 2 OGG, 3 FLAC).
std::string RecordingFileName(const std::string& pattern, int format, const std::tm& when);

}  // namespace lumen::playback
