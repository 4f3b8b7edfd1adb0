// The rows of the Video menu's commands (full screen, subtitles, audio tracks, aspect ratio,
// screenshots), the pointer timer of full screen and the player's own messages.
#pragma once

namespace lumen {

class Switchboard;
class UiPort;

void RegisterVideoRoutes(Switchboard& switchboard, UiPort& ui);

}  // namespace lumen
