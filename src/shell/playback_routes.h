// The routes of the playback commands: opening, transport, seeking, volume, track information,
// the output device, shuffle and repeat.
#pragma once

namespace lumen {

class Switchboard;
class UiPort;
class ShellWindow;

// Messages of our own (the WM_USER range above the design's numbers).
inline constexpr int kEndOfTrackMessage = 0x0400 + 50;
inline constexpr int kDownloadCompleteMessage = 0x0400 + 51;
inline constexpr int kUrlOpenedMessage = 0x0400 + 52;  // a background open is ready

void RegisterPlaybackRoutes(Switchboard& switchboard, UiPort& ui, ShellWindow& window);

// The open-file dialog's filters: "All Supported", "Audio Files", "Video Files", "Playlists",
// "All Files (*.*)".
const char* const* OpenDialogFilters(int* count);

}  // namespace lumen
