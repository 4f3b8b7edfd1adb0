/*
 * Wires the updater into the switchboard: a command starts a check, message handlers pass the
 * workers' results back on the main thread, and an exit step shuts it down. Results travel in the
 * message payload.
 */
#include "shell/updater_routes.h"

#include "base/command_ids.h"
#include "base/command_table.h"
#include "shell/switchboard.h"
#include "updater/updater.h"

namespace lumen {

void RegisterUpdaterRoutes(Switchboard& s, updater::Updater& updater) {
    s.commands().Add(MakeCommand(cmd::kCheckUpdates, "Check for Updates",
                                 [&updater] { updater.StartUpdateCheck(false); }));
    s.OnMessage(msg::kUpdateCheck, [&updater](PostedMessage& m) {
        // A pointer any_cast yields null for an empty payload or one of another type, so such a
        // message does nothing.
        if (const auto* info = std::any_cast<updater::ReleaseInfo>(&m.payload))
            updater.OnUpdateCheckResult(*info);
    });
    s.OnMessage(msg::kUpdateProgress, [&updater](PostedMessage&) { updater.OnDownloadProgress(); });
    s.OnMessage(msg::kUpdateDownloadEnded, [&updater](PostedMessage& m) {
        // The outcome is moved out of the payload, so the message keeps only a moved-from value.
        if (auto* outcome = std::any_cast<updater::DownloadOutcome>(&m.payload))
            updater.OnDownloadEnded(std::move(*outcome));
    });
    s.OnMessage(msg::kUpdateInstall, [&updater](PostedMessage&) { updater.InstallUpdate(); });
    // Before the rest of the sequence: a download stops and its window closes.
    s.AddExitStep("updater", [&updater] { updater.Shutdown(); });
}

}  // namespace lumen
