// The global hotkeys at work: the media keys and the user's records grabbed on the X11 display,
// and a press turned into the command of its action, posted to the switchboard like a menu
// command. Without X11 (a Wayland session) nothing is grabbed and why_not() says why.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

#include "hotkeys/global_hotkeys.h"

class QSocketNotifier;

namespace lumen {

namespace platform {
class KeyGrabs;
}

class HotkeyGrabs : public QObject {
    Q_OBJECT
public:
    // `display_name` nullptr: $DISPLAY.
    HotkeyGrabs(hotkeys::HotkeyState& state, std::function<void(int command)> post,
                const char* display_name = nullptr, QObject* parent = nullptr);
    ~HotkeyGrabs() override;

    bool available() const { return grabs_ != nullptr; }
    const std::string& why_not() const { return why_not_; }

    // The media keys, then every record when the enabled flag is set. Refusals are ignored.
    void RegisterHotkeys();
    // The media keys and every record.
    void UnregisterHotkeys();
    void RegisterOne(const hotkeys::Hotkey& hotkey);
    void UnregisterOne(int id);
    bool IsGrabbed(int id) const;

    // A grabbed key was pressed.
    void OnHotkey(int id);

private:
    hotkeys::HotkeyState& state_;
    std::function<void(int)> post_;
    std::unique_ptr<platform::KeyGrabs> grabs_;
    QSocketNotifier* notifier_ = nullptr;
    std::string why_not_;
};

}  // namespace lumen
