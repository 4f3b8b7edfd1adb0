/*
 * Drives an update from check to install on the main thread, while worker threads do the blocking
 * work. A check worker posts its ReleaseInfo as msg::kUpdateCheck, and OnUpdateCheckResult may
 * then ask the user and start a download. The download worker posts progress, then the outcome,
 * then msg::kUpdateInstall when the archive was verified. OnDownloadEnded keeps a verified outcome
 * in downloaded_, and InstallUpdate writes and launches the update script, then closes the
 * program. progress_ is shared with the download worker and marks a running download; downloaded_
 * holds a folder that must be removed if nothing installs it.
 */
#include "updater/updater.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

#include "base/command_ids.h"
#include "base/log.h"
#include "base/text_table.h"
#include "base/ui_port.h"
#include "speech/speech_queue.h"
#include "updater/release_scan.h"
#include "updater/script_launcher.h"
#include "updater/update_check.h"
#include "updater/update_script.h"
#include "updater/updater_texts.h"

namespace lumen::updater {

namespace fs = std::filesystem;

namespace {

using text::LookUpText;

// Binary megabytes: 1048576 bytes show as 1.0 MB.
constexpr double kBytesPerMegabyte = 1048576.0;

std::string ProgressLine(std::uint64_t downloaded, std::uint64_t total, int percent) {
    // The format comes from the text table, so a translation must keep the two %f conversions and
    // the one %d in this order.
    const std::string format = LookUpText("Downloading: %.1f MB / %.1f MB (%d%%)");
    // snprintf cuts a longer line at 255 characters.
    char line[256];
    std::snprintf(line, sizeof line, format.c_str(),
                  static_cast<double>(downloaded) / kBytesPerMegabyte,
                  static_cast<double>(total) / kBytesPerMegabyte, percent);
    return line;
}

}  // namespace

Updater::Updater(UpdaterSetup setup, UpdaterPorts ports)
    : setup_(std::move(setup)), ports_(std::move(ports)) {}

// Shutdown cancels the download and signals stop first, so the join does not wait out a whole
// download or the start-up delay.
Updater::~Updater() {
    Shutdown();
    workers_.JoinAll();
}

void Updater::StartStartupUpdateCheck() {
    // A missing callback and a false setting both skip the check.
    if (!ports_.check_on_startup || !ports_.check_on_startup()) return;
    // Without an address callback the address is empty, and CheckForUpdate treats an address it
    // cannot use as no answer.
    const std::string address = ports_.release_address ? ports_.release_address() : "";
    const std::chrono::milliseconds delay(setup_.startup_delay_ms);
    // The worker captures copies of what it needs rather than this.
    workers_.Start([address, delay, own = setup_.own, post = ports_.post](const StopSignal& stop) {
        // When WaitFor returns true, the worker ends without checking.
        if (stop.WaitFor(delay)) return;
        ReleaseInfo info = CheckForUpdate(address, own, &stop.flag());
        // A stop during the check drops its result, so nothing is posted while the program shuts
        // down.
        if (stop.flag()) return;
        // Start-up checks are silent, so an error or "no update" shows nothing.
        info.silent = true;
        post(msg::kUpdateCheck, std::move(info));
    });
}

void Updater::StartUpdateCheck(bool silent) {
    const std::string address = ports_.release_address ? ports_.release_address() : "";
    workers_.Start([address, silent, own = setup_.own, post = ports_.post](const StopSignal& stop) {
        ReleaseInfo info = CheckForUpdate(address, own, &stop.flag());
        if (stop.flag()) return;
        info.silent = silent;
        post(msg::kUpdateCheck, std::move(info));
    });
}

std::string Updater::UpdateText(const ReleaseInfo& info) const {
    std::string text = LookUpText("A new version of Lumenplayer is available!");
    text += "\n\n" + LookUpText("Current version: ") + setup_.own.version + " (" +
            setup_.own.commit + ")";
    text += "\n" + LookUpText("Latest version: ") + info.version;
    // Only the first seven characters of the commit are shown; an empty commit adds nothing.
    if (!info.commit.empty()) text += " (" + info.commit.substr(0, 7) + ")";
    return text;
}

void Updater::OnUpdateCheckResult(const ReleaseInfo& info) {
    // An error takes precedence over the rest of info, and a silent check shows nothing for it.
    if (!info.error.empty()) {
        if (!info.silent) ShowError(LookUpText("Check for Updates"), info.error);
        return;
    }
    if (!info.update_available) {
        if (info.silent) return;
        const std::string text =
            LookUpText("No updates available. You are running the latest version.");
        speech::speak(text);
        ports_.ui->ShowMessage(LookUpText("Check for Updates"), text, MessageIcon::kInformation);
        return;
    }
    // While a download runs or a verified archive waits, a further result is ignored, so the user
    // is not asked twice.
    if (Downloading() || downloaded_) return;  // this update is already on its way
    speech::speak(LookUpText("Update available. ") + info.version);
    const std::string title = LookUpText("Update Available");
    // When the program cannot be replaced, the user is only told to update through the package
    // manager.
    if (!CanReplaceProgram()) {
        ports_.ui->ShowMessage(title, UpdateText(info) + "\n\n" + UpdaterText(kInstalledByPackage),
                               MessageIcon::kInformation);
        return;
    }
    const std::string question =
        UpdateText(info) + "\n\n" + LookUpText("Do you want to download and install the update?");
    // Without UpdaterDialogs the question falls back to the plain Yes/No box.
    const bool yes = ports_.dialogs != nullptr ? ports_.dialogs->AskToInstall(title, question)
                                               : ports_.ui->AskYesNo(title, question);
    if (yes) StartDownload(info);
}

bool Updater::CanReplaceProgram() const {
    std::error_code ec;
    // Without the installed.txt marker the copy is portable and always replaceable; with it, write
    // access to the program folder decides.
    if (!fs::exists(setup_.program_folder / "installed.txt", ec)) return true;
    return ::access(setup_.program_folder.c_str(), W_OK) == 0;
}

void Updater::StartDownload(const ReleaseInfo& info) {
    // Each download gets a fresh state shared with its worker. The worker holds its own reference,
    // so the state outlives progress_.reset() in OnDownloadEnded.
    progress_ = std::make_shared<DownloadProgressState>();
    announced_quarter_ = 0;
    if (ports_.dialogs != nullptr)
        window_ = ports_.dialogs->OpenProgressWindow([this] { CancelDownload(); });
    if (!window_)
        ports_.ui->ShowMessage(LookUpText("Update"), LookUpText("Starting download..."),
                               MessageIcon::kInformation);

    DownloadRequest request;
    request.archive_url = info.archive_url;
    request.archive_name = info.archive_name;
    request.checksum_url = info.checksum_url;
    request.temp_folder = setup_.temp_folder;
    workers_.Start([request, state = progress_, post = ports_.post](const StopSignal&) {
        auto report = [&] {
            // exchange(true) lets only one kUpdateProgress message wait at a time.
            // OnDownloadProgress clears the flag, so blocks arriving in between only update the
            // counts it reads.
            if (!state->report_pending.exchange(true)) post(msg::kUpdateProgress, {});
        };
        DownloadOutcome outcome = DownloadUpdate(request, *state, report);
        // kUpdateInstall is posted after the outcome, so that, with messages handled in order,
        // downloaded_ is already set when InstallUpdate runs.
        const bool install = outcome.result == DownloadOutcome::Result::kDownloaded;
        post(msg::kUpdateDownloadEnded, std::move(outcome));
        if (install) post(msg::kUpdateInstall, {});
    });
}

void Updater::CancelDownload() {
    if (progress_) progress_->cancel = true;
}

void Updater::OnDownloadProgress() {
    if (!progress_) return;
    progress_->report_pending = false;
    const std::uint64_t downloaded = progress_->downloaded;
    const std::uint64_t total = progress_->total;
    int percent =
        total == 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(downloaded * 100 / total, 100));
    const std::string line = ProgressLine(downloaded, total, percent);
    if (window_) window_->ShowProgress(percent, line);
    // Every percent goes to the bar; only the quarters are spoken.
    const int quarter = percent / 25;
    // Quarters 1 to 3 are each spoken once, in rising order, and 100 % is never spoken. Example: a
    // jump from 20 % to 80 % speaks only the 80 % line.
    if (quarter > announced_quarter_ && quarter < 4) {
        announced_quarter_ = quarter;
        speech::speak(line, false);
    }
}

void Updater::OnDownloadEnded(DownloadOutcome outcome) {
    // Dropping progress_ here makes Downloading() false for any later check result.
    window_.reset();
    progress_.reset();
    switch (outcome.result) {
        case DownloadOutcome::Result::kCancelled:
            break;
        case DownloadOutcome::Result::kFailed:
        case DownloadOutcome::Result::kNotVerified:
            ShowError(outcome.title, outcome.message);
            break;
        case DownloadOutcome::Result::kDownloaded:
            downloaded_ = std::move(outcome);
            break;
    }
}

void Updater::InstallUpdate() {
    if (!downloaded_) return;
    // The outcome is taken out before anything can fail, so an archive is never installed twice;
    // on a failure below, its folder is removed here instead of at shutdown.
    const DownloadOutcome done = *std::exchange(downloaded_, std::nullopt);
    std::error_code ec;
    if (!fs::exists(done.archive, ec)) {
        ShowError(LookUpText("Update Error"),
                  LookUpText("Update file not found. The download may have failed."));
        return;
    }
    ScriptPlan plan;
    plan.archive = done.archive;
    plan.archive_folder = done.folder;
    plan.program_folder = setup_.program_folder;
    // The unpack folder and update.sh are both placed inside the program folder.
    plan.unpack_folder = setup_.program_folder / "update_temp";
    plan.executable_name = setup_.executable_name;
    plan.script = setup_.program_folder / "update.sh";
    plan.kind = IsZipName(done.archive.filename().native()) ? ArchiveKind::kZip : ArchiveKind::kTar;
    // A program_pid of 0 in the setup means the script waits for this process.
    plan.program_pid = setup_.program_pid != 0 ? setup_.program_pid : static_cast<long>(::getpid());
    // Relative paths and an executable name containing a slash are refused, because the script
    // changes to $appdir and starts $appdir/$exe.
    const bool usable = plan.program_folder.is_absolute() && plan.archive.is_absolute() &&
                        !plan.executable_name.empty() &&
                        plan.executable_name.find('/') == std::string::npos;
    // Each step runs only if the one before it succeeded, and any failure removes the script and
    // the downloaded folder.
    if (!usable || !WriteUpdateScript(plan.script, BuildUpdateScript(plan)) ||
        !LaunchUpdateScript(plan.script, plan.program_folder)) {
        fs::remove(plan.script, ec);
        fs::remove_all(done.folder, ec);
        ShowError(LookUpText("Update Error"), LookUpText("Failed to launch update script."));
        return;
    }
    Log("UPDATE", "The update script runs; closing the program");
    // The script waits up to a minute for program_pid to end before it replaces any file.
    if (ports_.close_program) ports_.close_program();
}

void Updater::Shutdown() {
    CancelDownload();
    window_.reset();
    workers_.StopAll();
    // At exit, a verified archive that was never installed is deleted along with its folder.
    if (downloaded_) {
        std::error_code ec;
        fs::remove_all(downloaded_->folder, ec);
        downloaded_.reset();
    }
}

void Updater::ShowError(const std::string& title, const std::string& text) {
    ports_.ui->ShowMessage(title, text, MessageIcon::kError);
}

}  // namespace lumen::updater
