/*
 * Runs one yt-dlp update per session on a worker thread. The lambda captures copies of the ports
 * and the delay, waits out the delay on the stop signal, reads the installed version through a
 * port, and runs UpdateYtdlp with the hosts and target of this run. A new install is published as
 * the process-wide yt-dlp path at once, and the outcome is then handed to the finished port.
 * Shutdown signals the worker to stop and joins it. The version setting is read and written on its
 * own, without the rest of the settings.
 */
#include "youtube/ytdlp_update_thread.h"

#include "base/log.h"
#include "net/web_config.h"
#include "store/ini_document.h"
#include "youtube/ytdlp_runner.h"

namespace lumen::youtube {

void YtdlpSelfUpdate::StartYtdlpUpdate() {
    // started_ is a plain bool, so StartYtdlpUpdate must be called from one thread only.
    if (started_) return;
    started_ = true;
    workers_.Start([ports = ports_, delay = delay_](const StopSignal& stop) {
        // WaitFor returns true when a stop arrives during the delay; the attempt is then skipped
        // and finished is never called.
        if (stop.WaitFor(delay)) return;
        const std::string installed = ports.installed_version ? ports.installed_version() : "";
        YtdlpUpdateOutcome outcome = UpdateYtdlp(CurrentYtdlpUpdateSetup(installed), &stop.flag());
        using Result = YtdlpUpdateOutcome::Result;
        if (outcome.result == Result::kInstalled) {
            // Every thread sees the new copy from its next YtdlpPath call.
            SetYtdlpPath(InstalledYtdlpPath());
            LogFormat("YTDLP", "Installed yt-dlp %s (%s)", outcome.tag.c_str(),
                      outcome.asset.c_str());
        } else if (outcome.result != Result::kUpToDate && outcome.result != Result::kCancelled) {
            LogFormat("YTDLP", "yt-dlp not updated: %s", outcome.reason.c_str());
        }
        // Reached for every outcome, including up-to-date and cancelled ones, once the delay has
        // passed.
        if (ports.finished) ports.finished(std::move(outcome));
    });
}

void YtdlpSelfUpdate::Shutdown() {
    // Stop first so a running transfer ends, then join; joining first could wait for the whole
    // download.
    workers_.StopAll();
    workers_.JoinAll();
}

YtdlpUpdateSetup CurrentYtdlpUpdateSetup(std::string installed_version) {
    const net::WebConfig config = net::GetWebConfig();
    YtdlpUpdateSetup setup;
    setup.api_host = config.code.api;
    setup.web_host = config.code.web;
    setup.target = InstalledYtdlpPath();
    setup.installed_version = std::move(installed_version);
    setup.preferred_asset = PreferredYtdlpAsset(MachineArchitecture());
    return setup;
}

std::string ReadYtdlpVersion(const std::filesystem::path& settings_file) {
    return store::IniDocument::Load(settings_file)
        .GetString("YouTube", "YtdlpVersion", "", kYtdlpVersionChars + 1);
}

bool StoreYtdlpVersion(const std::filesystem::path& settings_file, const std::string& tag) {
    // Loads the whole file and saves it back, so other sections and keys survive the change.
    store::IniDocument ini = store::IniDocument::Load(settings_file);
    ini.Set("YouTube", "YtdlpVersion", tag);
    return ini.Save(settings_file);
}

}  // namespace lumen::youtube
