// Podcasts on the switchboard: the Podcasts command, the download progress read on demand,
// the results the episode downloads post, and their step of the exit sequence (running
// transfers cancelled, workers joined).
#pragma once

namespace lumen {

class Switchboard;
class UiPort;

void RegisterPodcastRoutes(Switchboard& switchboard, UiPort& ui);

// Says how the episode downloads are going: the Download Progress command, in the main window
// and in the Podcasts dialog.
void SpeakDownloadProgress();

}  // namespace lumen
