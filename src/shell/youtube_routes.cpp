/*
 * Puts the YouTube commands and exit steps on the switchboard. The window, test and cache commands
 * each report to the user through the UiPort, and the window and test commands first check that
 * yt-dlp was found. RegisterYouTubeRoutes locates yt-dlp once, at registration, so every later
 * path and availability check sees that result. At exit, playback is shut down before the YouTube
 * temp files are cleaned up. The yt-dlp update routes store the installed tag when the update's
 * message arrives, and stop the update at exit.
 */
#include "shell/youtube_routes.h"

#include <cstdio>

#include "base/command_ids.h"
#include "base/command_table.h"
#include "base/log.h"
#include "base/text_table.h"
#include "base/ui_port.h"
#include "shell/switchboard.h"
#include "shell/youtube_playback.h"
#include "video/mpv_library.h"
#include "youtube/audio_cache.h"
#include "youtube/ytdlp_runner.h"
#include "youtube/ytdlp_update_thread.h"

namespace lumen {

namespace {

using text::LookUpText;

void OpenYouTubeWindow(UiPort& ui) {
    // Without yt-dlp the window is not opened; a warning points the user to the options instead.
    if (!youtube::IsYtdlpAvailable()) {
        ui.ShowMessage(LookUpText("YouTube"),
                       LookUpText("yt-dlp is not configured. Please set the yt-dlp path in "
                                  "Options > YouTube tab."),
                       MessageIcon::kWarning);
        return;
    }
    ui.OpenDialog(DialogId::kYouTube);
}

void TestYtdlp(UiPort& ui) {
    const std::string caption = LookUpText("Test YouTube playback");
    if (!youtube::IsYtdlpAvailable()) {
        ui.ShowMessage(caption,
                       LookUpText("yt-dlp not found.\n\nLumenplayer looks for it in:\n"
                                  "  - %LOCALAPPDATA%\\Lumenplayer\\yt-dlp.exe\n"
                                  "  - <install>\\lib\\yt-dlp.exe\n"
                                  "  - system PATH"),
                       MessageIcon::kWarning);
        return;
    }
    const std::string path = youtube::YtdlpPath().string();
    const std::string version = youtube::YtdlpVersion();
    // An empty version means the file was found but printed nothing when run, which is reported as
    // an error rather than as "not found".
    if (version.empty()) {
        ui.ShowMessage(caption, LookUpText("yt-dlp is present but failed to run.\n\nPath: ") + path,
                       MessageIcon::kError);
        return;
    }
    ui.ShowMessage(
        caption,
        YtdlpWorkingText(path, version, video::IsVideoEngineAvailable(), CurrentLogPath().string()),
        MessageIcon::kInformation);
}

void ClearCache(UiPort& ui) {
    const std::string caption = LookUpText("Clear YouTube cache");
    char size[64];
    // The cache size is shown in MB, for example 5242880 bytes divided by 1048576 gives "5.0 MB".
    std::snprintf(size, sizeof size, "%.1f MB",
                  static_cast<double>(youtube::YouTubeCacheSize()) / 1048576.0);
    // Answering no leaves the cache untouched and shows nothing more.
    if (!ui.AskYesNo(caption, LookUpText("Clear all cached YouTube audio?") + "\n\n" + size))
        return;
    const int removed = youtube::ClearYouTubeCache();
    char message[256];
    // The translated text is used as the printf format, so it must keep exactly one %d for the
    // count.
    std::snprintf(message, sizeof message, LookUpText("Removed %d cached files.").c_str(), removed);
    ui.ShowMessage(caption, message, MessageIcon::kInformation);
}

}  // namespace

std::string YtdlpWorkingText(const std::string& path, const std::string& version, bool video_engine,
                             const std::string& log_file) {
    // Each phrase is looked up on its own, the availability word included, so the path, version
    // and log file are never passed through translation.
    return LookUpText("yt-dlp is working.\n\nPath: ") + path + "\n" + LookUpText("Version: ") +
           version + "\n\n" + LookUpText("libmpv (for video / fallback): ") +
           LookUpText(video_engine ? "available" : "not available") + "\n" +
           LookUpText("If a YouTube video still fails, check the log file at:\n") + log_file;
}

void RegisterYouTubeRoutes(Switchboard& s, UiPort& ui, YouTubePlayback& playback) {
    // This must run before the log line and before any command, because YtdlpPath and
    // IsYtdlpAvailable read what it found; an empty path is logged as "not found".
    youtube::LocateYtdlp();
    Log("YT", "yt-dlp: " + (youtube::YtdlpPath().empty() ? std::string("not found")
                                                         : youtube::YtdlpPath().string()));
    // The lambdas hold `ui` by reference, so the UiPort must live as long as the switchboard keeps
    // these commands.
    s.commands().Add({
        MakeCommand(cmd::kYouTube, "YouTube Search", [&ui] { OpenYouTubeWindow(ui); }),
        MakeCommand(cmd::kTestYouTube, "Test YouTube playback", [&ui] { TestYtdlp(ui); }),
        MakeCommand(cmd::kClearYouTubeCache, "Clear YouTube cache", [&ui] { ClearCache(ui); }),
    });
    // Playback's workers are ended first, and only then are the temp files removed.
    s.AddExitStep("youtube", [&playback] {
        playback.Shutdown();
        youtube::CleanupYouTubeTemp();
    });
}

void RegisterYtdlpUpdateRoutes(Switchboard& s, youtube::YtdlpSelfUpdate& update,
                               const std::filesystem::path& settings_file) {
    // The path is copied into the handler because the handler runs later, after this call's
    // argument may be gone.
    s.OnMessage(msg::kYtdlpUpdated, [settings_file](PostedMessage& m) {
        // A payload of another type gives a null pointer here and is ignored, as is any result
        // other than kInstalled.
        const auto* outcome = std::any_cast<youtube::YtdlpUpdateOutcome>(&m.payload);
        if (outcome == nullptr ||
            outcome->result != youtube::YtdlpUpdateOutcome::Result::kInstalled)
            return;
        if (!youtube::StoreYtdlpVersion(settings_file, outcome->tag))
            Log("YTDLP", "The installed yt-dlp version could not be written to the settings file");
    });
    // Before the settings are written: a download in progress stops, the old copy stays.
    s.AddExitStep("yt-dlp update", [&update] { update.Shutdown(); });
}

}  // namespace lumen
