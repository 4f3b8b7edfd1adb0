/*
 * Wires the player's shell together: the constructor registers command, timer and message routes
 * and a list of exit steps on the switchboard, and each is a lambda that reaches the window,
 * timers, settings or speech queue through the ports it was given. InitialiseWindow runs once the
 * window exists. It starts the speech queue and the periodic timers, primes the hand-over with the
 * creation time and current options, and starts playing whatever the launch queued. The other
 * methods serve the window: opening a bundled document, and snapshots of the volume and of the
 * current playlist entry for the status bar and the title.
 */
#include "app/application.h"

#include "app/command_ids.h"
#include "app/log.h"
#include "app/text_table.h"
#include "app/timer_port.h"
#include "app/ui_port.h"
#include "playlist/folder_scan.h"
#include "playlist/playlist.h"
#include "speech/speech_queue.h"
#include "store/settings_file.h"

namespace lumen {

namespace {
// The status bar is refreshed four times a second.
constexpr int kStatusBarPeriodMs = 250;
// The scheduler timer fires once a minute.
constexpr int kSchedulerPeriodMs = 60000;
}  // namespace

// hand_over_ is built from *ports_.timers and *ports_.window after ports_ has taken the moved-in
// ports, so ports_ must stay declared before hand_over_ in the class.
Application::Application(ApplicationPorts ports, store::Settings& settings,
                         std::filesystem::path settings_file,
                         std::filesystem::path executable_folder)
    : ports_(std::move(ports)),
      settings_(settings),
      settings_file_(std::move(settings_file)),
      executable_folder_(std::move(executable_folder)),
      hand_over_(*ports_.timers, *ports_.window, ports_.now_ms) {
    RegisterRoutes();
    RegisterExitSequence();
}

// These lambdas hold the window by reference, so the window must outlive the switchboard; every
// command route here ignores its intptr_t argument.
void Application::RegisterRoutes() {
    Switchboard& s = switchboard_;
    ShellWindow& window = *ports_.window;

    s.OnCommand(cmd::kExit, [&window](intptr_t) { window.CloseWindow(); });
    s.OnCommand(cmd::kTrayExit, [&window](intptr_t) { window.CloseWindow(); });
    s.OnCommand(cmd::kHideToTray, [&window](intptr_t) { window.HideToTray(); });
    s.OnCommand(cmd::kTrayRestore, [&window](intptr_t) { window.RestoreFromTray(); });
    // The toggle decides by the current visibility: a visible window goes to the tray, and any
    // other state restores it.
    s.OnCommand(cmd::kToggleTray, [&window](intptr_t) {
        if (window.IsWindowVisible())
            window.HideToTray();
        else
            window.RestoreFromTray();
    });
    s.OnCommand(cmd::kReadme, [this](intptr_t) { OpenDocument(cmd::kReadme); });
    s.OnCommand(cmd::kManual, [this](intptr_t) { OpenDocument(cmd::kManual); });

    s.OnTimer(timer::kStatusBar, [&window] { window.UpdateStatusBar(); });
    // The options are read from the settings again on every tick, so changes made while a batch is
    // pending apply to it; the status bar and title are refreshed afterwards so they show whatever
    // the tick did.
    s.OnTimer(timer::kHandOverBatch, [this] {
        hand_over_.SetOptions(
            {settings_.disable_batch_delay, settings_.load_folder, settings_.bring_to_front});
        hand_over_.BatchTimerTick();
        ports_.window->UpdateStatusBar();
        ports_.window->UpdateWindowTitle();
    });

    // InitialiseWindow gives the speech queue a notifier that posts this message, so the queue is
    // drained where switchboard messages are dispatched.
    s.OnMessage(msg::kSpeech, [](PostedMessage&) { speech::DrainSpeechQueue(); });
    // lparam carries the tray mouse event: a double click restores, a right-button release opens
    // the menu, and anything else is ignored.
    s.OnMessage(msg::kTrayIcon, [&window](PostedMessage& m) {
        if (m.lparam == kTrayDoubleClick)
            window.RestoreFromTray();
        else if (m.lparam == kTrayRightButtonUp)
            window.ShowTrayMenu();
    });
}

// The steps are registered in this order: timers stop first so no tick arrives during teardown,
// settings are saved while the log still runs so a failed write can be recorded, and quit comes
// last.
void Application::RegisterExitSequence() {
    Switchboard& s = switchboard_;
    s.AddExitStep("timers", [this] {
        for (int id : {timer::kStatusBar, timer::kScheduler, timer::kScheduledEnd})
            ports_.timers->StopTimer(id);
    });
    s.AddExitStep("tray", [this] { ports_.window->RemoveTrayIcon(); });
    s.AddExitStep("settings", [this] {
        if (!store::SaveSettings(settings_file_, settings_))
            Log("EXIT", "The settings file could not be written");
    });
    s.AddExitStep("log", [] { StopLog(); });
    s.AddExitStep("speech", [] { speech::ShutdownSpeechQueue(); });
    s.AddExitStep("quit", [this] {
        // The quit port is optional, and without it this step does nothing.
        if (ports_.quit) ports_.quit(0);
    });
}

// Must run after the window is created; the timers started here are the ones the exit sequence
// stops.
void Application::InitialiseWindow() {
    speech::InitSpeechQueue([this] { switchboard_.PostMessage(msg::kSpeech); },
                            ports_.speech_output);
    ports_.timers->StartTimer(timer::kStatusBar, kStatusBarPeriodMs, false);
    ports_.timers->StartTimer(timer::kScheduler, kSchedulerPeriodMs, false);
    hand_over_.SetWindowCreationTime(ports_.now_ms());
    hand_over_.SetOptions(
        {settings_.disable_batch_delay, settings_.load_folder, settings_.bring_to_front});
    // The launch's own files: with LoadFolder and a single file, its whole folder.
    if (playlist::PlaylistSize() > 0) {
        int start = 0;
        // Example: launched with only /music/a/b.ogg and load_folder on, the playlist becomes the
        // listing of /music/a and start is b.ogg's index in it; with two or more files the list is
        // kept and playback starts at entry 0.
        if (settings_.load_folder && playlist::PlaylistSize() == 1) {
            playlist::FolderListing listing =
                playlist::LoadFolderOfFile(playlist::Playlist().entries.front());
            playlist::ReplacePlaylist(std::move(listing.entries));
            start = listing.index;
        }
        playlist::PlayItem(start, true);
    }
    ports_.window->UpdateStatusBar();
}

// The path is <executable folder>/docs/readme.txt, or the manual, in French when the current
// language is "fr" and in English otherwise. When the open_document port is unset or returns
// false, a warning box is shown with texts looked up by their English keys.
void Application::OpenDocument(int command) {
    std::filesystem::path path = executable_folder_ / "docs";
    if (command == cmd::kReadme)
        path /= "readme.txt";
    else
        path /= text::CurrentLanguage() == "fr" ? "manual_fr.html" : "manual_en.html";
    if (ports_.open_document && ports_.open_document(path.string())) return;
    const bool readme = command == cmd::kReadme;
    ports_.ui->ShowMessage(
        text::LookUpText(readme ? "Readme" : "Manual"),
        text::LookUpText(readme ? "Could not open readme.txt. Make sure the docs folder is "
                                  "present alongside Lumenplayer.exe."
                                : "Could not open the manual. Make sure the docs folder is "
                                  "present alongside Lumenplayer.exe."),
        MessageIcon::kWarning);
}

// Only the volume is filled in; every other field keeps its default.
StatusSnapshot Application::CurrentStatus() const {
    StatusSnapshot snapshot;
    snapshot.volume = settings_.volume;
    return snapshot;
}

TitleSnapshot Application::CurrentTitle() const {
    TitleSnapshot snapshot;
    snapshot.show_title_in_window = settings_.show_title_in_window;
    const auto& list = playlist::Playlist();
    // The bounds check means a current of -1 or an index past the end leaves has_current_item
    // false and current_entry at its default.
    if (list.current >= 0 && list.current < static_cast<int>(list.entries.size())) {
        snapshot.has_current_item = true;
        snapshot.current_entry = list.entries[static_cast<size_t>(list.current)];
    }
    return snapshot;
}

}  // namespace lumen
