// Entry point: start-up in a fixed order, the event loop, the exit sequence.
#include <QApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>

#include "app/command_line.h"
#include "app/log.h"
#include "app/main_window.h"
#include "app/text_table.h"
#include "app/translate_widgets.h"
#include "platform/paths.h"
#include "store/settings_file.h"

namespace {

int g_signal_pipe[2] = {-1, -1};

// SIGINT and SIGTERM end the program through the normal exit sequence: the handler only wakes
// the event loop, which quits.
void OnTerminationSignal(int) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(g_signal_pipe[1], &byte, 1);
}

void InstallTerminationHandlers(QApplication& app) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signal_pipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        [[maybe_unused]] ssize_t n = read(g_signal_pipe[0], &byte, 1);
        app.quit();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    lumen::CommandLine command_line = lumen::ParseCommandLine(argc, argv);
    if (command_line.show_help) {
        std::cout << lumen::UsageText();
        return 0;
    }
    if (command_line.show_version) {
        std::cout << lumen::VersionText();
        return 0;
    }

    lumen::StartLog();
    const std::filesystem::path exe_folder = lumen::platform::ExecutableFolder();
    lumen::store::SetSettingsLocation(lumen::store::ResolveSettingsLocation(exe_folder));
    const auto& location = lumen::store::CurrentSettingsLocation();

    lumen::text::BuildTextTables();
    lumen::store::Settings& settings = lumen::store::AppSettings();
    lumen::store::LoadSettings(location.settings_file, exe_folder, settings);

    QApplication app(argc, argv);
    QApplication::setApplicationName("Lumenplayer");
    InstallTerminationHandlers(app);

    lumen::MainWindow window;
    lumen::store::LoadEffectSettings(location.settings_file, settings);
    lumen::text::TranslateMenu(window.menuBar());
    window.show();

    int exit_code = app.exec();

    // Exit sequence.
    lumen::store::SaveSettings(location.settings_file, settings);
    lumen::StopLog();
    return exit_code;
}
