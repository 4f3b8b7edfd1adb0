// Entry point: start-up in a fixed order, the event loop, the exit sequence.
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>

#include "base/command_ids.h"
#include "base/log.h"
#include "base/text_table.h"
#include "hotkeys/global_hotkeys.h"
#include "platform/desktop.h"
#include "platform/file_types.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "playback/playback_state.h"
#include "playlist/playlist.h"
#include "playlist/playlist_files.h"
#include "radio/directory_task.h"
#include "shell/application.h"
#include "shell/command_line.h"
#include "shell/youtube_playback.h"
#include "speech/screen_reader.h"
#include "speech/speech_dispatcher_output.h"
#include "speech/speech_output.h"
#include "store/ini_document.h"
#include "store/settings_file.h"
#include "ui/desktop_integration.h"
#include "ui/main_window.h"
#include "ui/options/layout_audit.h"
#include "ui/options/options_dialog.h"
#include "ui/qt_timer_port.h"
#include "ui/qt_ui_port.h"
#include "ui/updater/update_progress_dialog.h"
#include "ui/youtube/youtube_dialog.h"

namespace {

using lumen::platform::HandOverRecord;

int g_signal_socket[2] = {-1, -1};

// SIGINT and SIGTERM end the program through the normal exit sequence: the handler only wakes
// the event loop, which closes the main window.
void OnTerminationSignal(int) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_signal_socket[1], &byte, 1);
}

void InstallTerminationHandlers(QApplication& app, lumen::MainWindow& window) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signal_socket) != 0) return;
    auto* notifier = new QSocketNotifier(g_signal_socket[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte;
        [[maybe_unused]] ssize_t n = read(g_signal_socket[0], &byte, 1);
        window.close();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Hand-over records arrive on the listener's thread, possibly before the main window exists;
// they wait here until the switchboard can take them.
class HandOverInbox {
public:
    void Deliver(const HandOverRecord& record) {
        std::shared_ptr<std::promise<void>> taken;
        {
            std::lock_guard guard(lock_);
            if (!switchboard_) {
                early_.push_back(record);
                return;
            }
            taken = std::make_shared<std::promise<void>>();
            switchboard_->PostMessage(lumen::msg::kCopyData, 0, 0, Payload{record, taken});
        }
        // Acknowledge once the main thread has taken the file (bounded, never a deadlock).
        taken->get_future().wait_for(std::chrono::seconds(5));
    }

    void Connect(lumen::Switchboard* switchboard) {
        std::lock_guard guard(lock_);
        switchboard_ = switchboard;
        for (const HandOverRecord& record : early_)
            switchboard_->PostMessage(lumen::msg::kCopyData, 0, 0, Payload{record, nullptr});
        early_.clear();
    }

    void Disconnect() {
        std::lock_guard guard(lock_);
        switchboard_ = nullptr;
    }

    struct Payload {
        HandOverRecord record;
        std::shared_ptr<std::promise<void>> taken;
    };

private:
    std::mutex lock_;
    lumen::Switchboard* switchboard_ = nullptr;
    std::vector<HandOverRecord> early_;
};

// A later launch whose files the running instance did not take says so, rather than dropping
// them without a word.
void ReportLostHandOver(int argc, char** argv, const std::filesystem::path& settings_file,
                        const std::filesystem::path& exe_folder,
                        const std::vector<std::string>& paths) {
    lumen::text::BuildTextTables();
    lumen::store::LoadSettings(settings_file, exe_folder, lumen::store::AppSettings());
    // The running instance stopped answering: the texts of a file that cannot be played and of
    // a connection that timed out say just that.
    std::string text = lumen::text::LookUpText("Cannot play file:");
    for (const std::string& path : paths) text += "\n" + path;
    text += "\n\n" + lumen::text::LookUpText("Connection timed out.");
    std::cerr << text << std::endl;
    QApplication app(argc, argv);
    QMessageBox box(QMessageBox::Critical, "Lumenplayer", QString::fromStdString(text));
    box.exec();
}

uint32_t TickCount() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    lumen::CommandLine command_line = lumen::ParseCommandLine(argc, argv);
    if (command_line.show_help) {
        std::cout << lumen::UsageText();
        return 0;
    }
    if (command_line.show_version) {
        std::cout << lumen::VersionText();
        return 0;
    }

    lumen::StartLog(lumen::platform::DefaultLogPath());
    const fs::path exe_folder = lumen::platform::ExecutableFolder();
    lumen::store::SetSettingsLocation(lumen::store::ResolveSettingsLocation(exe_folder));
    const auto& location = lumen::store::CurrentSettingsLocation();
    const bool allow_multiple = lumen::store::ReadAllowMultipleInstances(location.settings_file);
    const bool launch_with_files = !command_line.paths.empty();

    // One instance per user: a later launch hands its files over and leaves.
    auto inbox = std::make_shared<HandOverInbox>();
    const fs::path socket_path = lumen::platform::SingleInstanceSocketPath();
    auto server = lumen::platform::SingleInstanceServer::Listen(
        socket_path, [inbox](const HandOverRecord& record) { inbox->Deliver(record); });
    if (!server && lumen::platform::InstanceIsRunning(socket_path) &&
        (!allow_multiple || launch_with_files)) {
        // Files go to the running instance; a launch without files brings its window forward
        // (the user is looking for the player).
        auto result = launch_with_files ? lumen::platform::HandOverToRunningInstance(
                                              socket_path, command_line.paths)
                                        : lumen::platform::AskRunningInstanceToShow(socket_path);
        int code = 0;
        if (result != lumen::platform::HandOverResult::kDelivered) {
            lumen::LogFormat("INIT", "Handing over to the running instance failed (%d)",
                             static_cast<int>(result));
            if (launch_with_files) {
                ReportLostHandOver(argc, argv, location.settings_file, exe_folder,
                                   command_line.paths);
                code = 1;
            }
        }
        lumen::StopLog();
        return code;
    }

    // Temporaries of a save that a kill interrupted.
    lumen::store::RemoveStaleTemporaries(location.settings_file);
    lumen::text::BuildTextTables();
    lumen::store::Settings& settings = lumen::store::AppSettings();
    lumen::store::LoadSettings(location.settings_file, exe_folder, settings);

    // Command-line intake: a playlist file contributes its entries, not itself.
    for (const std::string& path : command_line.paths)
        lumen::playlist::AppendToPlaylist(lumen::playlist::ExpandPath(path));

    QApplication app(argc, argv);
    QApplication::setApplicationName("Lumenplayer");
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt takes the user's locale; numbers in files and tags are always read the C way.
    std::setlocale(LC_NUMERIC, "C");

    lumen::speech::MultiSpeechOutput speech_output;
    speech_output.Add(std::make_unique<lumen::speech::SpeechDispatcherOutput>(
        [] { return lumen::speech::ScreenReaderRunning(); }));
    if (command_line.echo_speech)
        speech_output.Add(std::make_unique<lumen::speech::EchoSpeechOutput>());

    lumen::MainWindow window;
    lumen::QtUiPort ui(&window);
    lumen::updater::QtUpdaterDialogs update_dialogs(&window);
    lumen::Application* application_pointer = nullptr;
    lumen::QtTimerPort timers([&application_pointer](int id) {
        if (application_pointer != nullptr) application_pointer->switchboard().Timer(id);
    });
    lumen::ApplicationPorts ports;
    ports.timers = &timers;
    ports.window = &window;
    ports.ui = &ui;
    ports.speech_output = &speech_output;
    ports.update_dialogs = &update_dialogs;
    // The exit sequence can run before the event loop does (a signal while a start-up message
    // box is open): exec() would then start afresh and never end, so it is skipped.
    bool quit_asked = false;
    int quit_code = 0;
    ports.quit = [&quit_asked, &quit_code](int code) {
        quit_asked = true;
        quit_code = code;
        QApplication::exit(code);
    };
    ports.now_ms = TickCount;
    ports.open_document = [](const std::string& path) {
        return lumen::platform::OpenWithDesktop(path);
    };
    lumen::Application application(std::move(ports), settings, location.settings_file, exe_folder);
    application_pointer = &application;
    application.switchboard().OnMessage(
        lumen::msg::kCopyData, [&application](lumen::PostedMessage& m) {
            auto* payload = std::any_cast<HandOverInbox::Payload>(&m.payload);
            if (payload == nullptr) return;
            application.hand_over().Receive(payload->record.kind, payload->record.path);
            if (payload->taken) payload->taken->set_value();
        });

    window.Attach(&application);
    InstallTerminationHandlers(app, window);
    lumen::store::LoadEffectSettings(location.settings_file, settings);
    if (!application.InitialiseWindow()) {
        ui.ShowMessage("Lumenplayer", lumen::text::LookUpText("Failed to create window."),
                       lumen::MessageIcon::kError);
        lumen::StopLog();
        return 1;
    }
    lumen::DesktopIntegration desktop(application, &window, location.settings_file);
    ui.show_global_hotkeys = [&desktop] { desktop.ShowHotkeysDialog(); };
    ui.show_youtube = [&window, &application] {
        lumen::youtube::ShowYouTubeDialog(&window, [&application](const std::string& id) {
            application.youtube().PlayYouTubeVideo(id);
        });
    };
    auto options_context = [&desktop, &window, &ui, &location] {
        lumen::options::OptionsContext context;
        context.hotkeys = &lumen::hotkeys::Hotkeys();
        context.grabs = desktop.grabs();
        context.save_hotkeys = [&desktop] { desktop.SaveHotkeys(); };
        context.ports.ui = &ui;
        context.ports.refresh_title = [&window] { window.UpdateWindowTitle(); };
        context.ports.translate_menus = [&window] { window.TranslateMenus(); };
        context.ports.file_types = [](bool on) {
            if (on)
                lumen::platform::RegisterAllFileTypes(lumen::platform::ExecutablePath());
            else
                lumen::platform::UnregisterAllFileTypes();
        };
        context.ports.settings_file = location.settings_file;
        return context;
    };
    ui.show_options = [&window, options_context] {
        lumen::options::ShowOptions(&window, options_context());
    };
    ui.run_layout_audit = [&window, &ui, options_context] {
        lumen::options::RunLayoutAudit(&window, options_context(), ui);
    };
    if (!quit_asked) {
        window.TranslateMenus();
        window.show();
        // No files given: pick up the last run's queue and position.
        if (lumen::playlist::PlaylistSize() == 0)
            lumen::store::RestorePlaybackState(location.settings_file);
    }
    if (!quit_asked) {
        inbox->Connect(&application.switchboard());
        lumen::LogFormat("INIT", "Started with %d entries in the queue",
                         lumen::playlist::PlaylistSize());
    }

    const int exit_code = quit_asked ? quit_code : app.exec();

    inbox->Disconnect();
    application.switchboard().RunExitSequence();  // no-op when the window already ran it
    server.reset();
    // Radio directory requests left running when their dialog closed end promptly (cancelled).
    lumen::radio::JoinAbandonedDirectoryTasks();
    return exit_code;
}
