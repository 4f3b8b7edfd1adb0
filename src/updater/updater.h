// The updater: the check at start-up and on request, the question, the download behind its
// progress window, and the install by the update script. Checking and downloading run on
// worker threads that post their results (messages of base/command_ids.h) to the main thread;
// everything else here runs on the main thread.
#pragma once

#include <any>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "updater/release_info.h"
#include "updater/update_download.h"
#include "updater/updater_dialogs.h"
#include "base/worker_threads.h"

namespace lumen {
class UiPort;
}

namespace lumen::updater {

struct UpdaterSetup {
    BuildIdentity own;                     // the program's version and build commit
    std::filesystem::path program_folder;  // absolute: the folder of the running executable
    std::string executable_name;           // its file name there
    std::filesystem::path temp_folder;     // downloads go to a private folder made in it
    long program_pid = 0;                  // the process the script waits for; 0: this one
    int startup_delay_ms = 3000;           // before the check at start-up
};

struct UpdaterPorts {
    UiPort* ui = nullptr;
    UpdaterDialogs* dialogs = nullptr;  // none: a Yes/No box, no progress window
    // Any thread: queues a message and its payload for the main thread.
    std::function<void(int message, std::any payload)> post;
    // Ends the program through its exit sequence.
    std::function<void()> close_program;
    // The settings, read when a check starts.
    std::function<bool()> check_on_startup;
    std::function<std::string()> release_address;
};

class Updater {
public:
    Updater(UpdaterSetup setup, UpdaterPorts ports);
    // Stops the workers (a download is cancelled) and waits for them.
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // When the setting allows it: a silent check after the start-up delay.
    void StartStartupUpdateCheck();
    // A check on a worker thread; its ReleaseInfo is posted as msg::kUpdateCheck.
    void StartUpdateCheck(bool silent);

    // Main thread, on the posted messages.
    void OnUpdateCheckResult(const ReleaseInfo& info);  // msg::kUpdateCheck
    void OnDownloadProgress();                          // msg::kUpdateProgress
    void OnDownloadEnded(DownloadOutcome outcome);      // msg::kUpdateDownloadEnded
    void InstallUpdate();                               // msg::kUpdateInstall

    // The Cancel button: the download stops; the window stays until it has.
    void CancelDownload();
    // At exit: cancels a download, closes the progress window, tells workers to stop.
    void Shutdown();

    bool Downloading() const { return progress_ != nullptr; }
    // A portable copy, or an installed one whose folder this user may change.
    bool CanReplaceProgram() const;
    // Tests: waits for every worker to finish.
    void WaitForWorkers() { workers_.JoinAll(); }

private:
    std::string UpdateText(const ReleaseInfo& info) const;
    void StartDownload(const ReleaseInfo& info);
    void ShowError(const std::string& title, const std::string& text);

    UpdaterSetup setup_;
    UpdaterPorts ports_;
    std::shared_ptr<DownloadProgressState> progress_;  // while a download runs
    std::unique_ptr<ProgressWindow> window_;
    int announced_quarter_ = 0;                  // progress is spoken at 25, 50 and 75 %
    std::optional<DownloadOutcome> downloaded_;  // verified, waiting for msg::kUpdateInstall
    WorkerThreads workers_;                      // last: joined before anything above goes
};

}  // namespace lumen::updater
