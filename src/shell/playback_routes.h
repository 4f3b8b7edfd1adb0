// The rows of the playback commands (opening, transport, seeking, volume, track information,
// the output device, shuffle and repeat, bookmarks, recording) and the playback messages.
#pragma once

namespace lumen {

class Switchboard;
class UiPort;

void RegisterPlaybackRoutes(Switchboard& switchboard, UiPort& ui);

// The open-file dialog's filters: "All Supported", "Audio Files", "Video Files", "Playlists",
// "All Files (*.*)".
const char* const* OpenDialogFilters(int* count);

}  // namespace lumen
