/*
 * Builds the desktop hooks once the main window exists. It registers the file types when the
 * settings ask for them, loads the hotkeys from the settings file into the shared hotkey state and
 * grabs them, and starts the MPRIS service with ports into the switchboard, the hand-over and the
 * main window. Hotkey presses and MPRIS calls both end in the switchboard or the window, so those
 * must exist before this object is built and live as long as it does.
 */
#include "ui/desktop_integration.h"

#include <QWidget>

#include "base/command_ids.h"
#include "hotkeys/global_hotkeys.h"
#include "platform/file_types.h"
#include "platform/paths.h"
#include "shell/application.h"
#include "store/ini_document.h"
#include "store/settings.h"
#include "store/settings_file.h"
#include "ui/hotkeys/global_hotkeys_page.h"
#include "ui/hotkeys/hotkey_grabs.h"
#include "ui/mpris/mpris_service.h"

namespace lumen {

DesktopIntegration::DesktopIntegration(Application& application, QWidget* main_window,
                                       std::filesystem::path settings_file, QObject* parent)
    : QObject(parent),
      application_(application),
      main_window_(main_window),
      settings_file_(std::move(settings_file)) {
    if (store::AppSettings().register_file_types)
        platform::RegisterAllFileTypes(platform::ExecutablePath());

    hotkeys::HotkeyState& state = hotkeys::Hotkeys();
    // The shared state is filled before the grabs are made, because RegisterHotkeys reads its
    // enabled flag and its records.
    hotkeys::LoadHotkeys(store::IniDocument::Load(settings_file_), state);
    Switchboard& switchboard = application_.switchboard();
    // A hotkey posts its command, so it runs from the event loop like a menu command.
    grabs_ = std::make_unique<HotkeyGrabs>(
        state, [&switchboard](int command) { switchboard.PostCommand(command); });
    grabs_->RegisterHotkeys();

    MprisPorts ports;
    ports.commands = &switchboard.commands();
    ports.open_file = [this](const std::string& path) {
        application_.hand_over().Receive(1, path);
    };
    // The window is shown first, so a hidden window comes back before it is raised and given the
    // focus.
    ports.raise = [this] {
        main_window_->show();
        main_window_->raise();
        main_window_->activateWindow();
    };
    ports.quit = [this] { main_window_->close(); };
    mpris_ = std::make_unique<MprisService>(std::move(ports));
    mpris_->Start();
}

DesktopIntegration::~DesktopIntegration() {
    // Releases every grab while the grabs object still exists, before the members are destroyed.
    if (grabs_) grabs_->UnregisterHotkeys();
}

void DesktopIntegration::SaveHotkeys() {
    // The whole file is read first, so the sections other than the hotkeys' are written back as
    // they were.
    store::IniDocument ini = store::IniDocument::Load(settings_file_);
    hotkeys::SaveHotkeys(hotkeys::Hotkeys(), ini);
    ini.Save(settings_file_);
}

void DesktopIntegration::ShowHotkeysDialog() {
    GlobalHotkeysDialog dialog(
        hotkeys::Hotkeys(), grabs_.get(), [this] { SaveHotkeys(); }, main_window_);
    dialog.exec();
}

}  // namespace lumen
