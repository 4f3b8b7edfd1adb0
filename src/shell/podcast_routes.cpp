#include "shell/podcast_routes.h"

#include "base/command_ids.h"
#include "base/command_table.h"
#include "base/ui_port.h"
#include "podcasts/download_progress.h"
#include "podcasts/download_queue.h"
#include "shell/switchboard.h"
#include "speech/speech_queue.h"

namespace lumen {

void RegisterPodcastRoutes(Switchboard& s, UiPort& ui) {
    s.commands().Add(
        MakeCommand(cmd::kPodcasts, "Podcasts", [&ui] { ui.OpenDialog(DialogId::kPodcasts); }));
    s.commands().Add(
        MakeCommand(cmd::kDownloadProgress, "Download Progress", [] { SpeakDownloadProgress(); }));

    podcasts::DownloadQueuePorts ports;
    ports.post_finished = [&s](int id, bool success) {
        s.PostMessage(msg::kEpisodeDownload, static_cast<uintptr_t>(id), success ? 1 : 0);
    };
    // Spoken as they are: the summaries are not in the text table.
    ports.speak = [](const std::string& text) { speech::speak(text, true); };
    podcasts::InitEpisodeDownloads(std::move(ports));
    s.OnMessage(msg::kEpisodeDownload, [](PostedMessage& m) {
        podcasts::EpisodeDownloads().OnDownloadFinished(static_cast<int>(m.wparam), m.lparam != 0);
    });
    // Before the database and speech go; the transfers delete their partial files.
    s.AddExitStep("episode downloads", [] { podcasts::ShutdownEpisodeDownloads(); });
}

void SpeakDownloadProgress() {
    speech::speak(podcasts::EpisodeDownloadProgressText(), true);
}

}  // namespace lumen
