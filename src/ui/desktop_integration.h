// What joins the player to the desktop: the global hotkeys (loaded from the settings file,
// grabbed while the main window lives), the MPRIS2 service, and the file types when the user
// asked for them. Created once the main window exists; destroyed with it.
#pragma once

#include <QObject>

#include <filesystem>
#include <memory>

class QWidget;

namespace lumen {

class Application;
class HotkeyGrabs;
class MprisService;

class DesktopIntegration : public QObject {
    Q_OBJECT
public:
    DesktopIntegration(Application& application, QWidget* main_window,
                       std::filesystem::path settings_file, QObject* parent = nullptr);
    ~DesktopIntegration() override;

    HotkeyGrabs* grabs() const { return grabs_.get(); }
    MprisService* mpris() const { return mpris_.get(); }

    // Writes the hotkeys into the settings file (their section only).
    void SaveHotkeys();
    void ShowHotkeysDialog();

private:
    Application& application_;
    QWidget* main_window_;
    std::filesystem::path settings_file_;
    std::unique_ptr<HotkeyGrabs> grabs_;
    std::unique_ptr<MprisService> mpris_;
};

}  // namespace lumen
