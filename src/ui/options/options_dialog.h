// The options dialog (Ctrl+comma): thirteen pages of settings on tabs, built from the page
// table and bound to the settings schema. OK applies and saves everything; Cancel discards all
// but what acts at once (the hotkey list, the impulse response file, the order reset).
// Ctrl+Tab and Ctrl+Shift+Tab change pages and put the focus on the page's first control.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/options_apply.h"
#include "ui/kit/dialog.h"

class QTabWidget;

namespace lumen {
class HotkeyGrabs;
namespace hotkeys {
struct HotkeyState;
}
}  // namespace lumen

namespace lumen::kit {
class ComboBox;
class FormPage;
}  // namespace lumen::kit

namespace lumen::options {

struct OptionControl;

struct OptionsContext {
    hotkeys::HotkeyState* hotkeys = nullptr;  // nullptr: the program's hotkeys
    HotkeyGrabs* grabs = nullptr;
    std::function<void()> save_hotkeys;
    OptionsPorts ports;
    // Folder and file choosers (tests answer for the user): the chosen path, empty for Cancel.
    std::function<std::string(const QString& title)> choose_folder;
    std::function<std::string(const QString& title, const QString& filter)> choose_file;
};

class OptionsDialog : public kit::Dialog {
    Q_OBJECT
public:
    OptionsDialog(OptionsContext context, QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return tabs_; }
    // Shows page `index` and puts the focus on its first control.
    void ShowPage(int index);
    // OK: applies the pages' values in order and saves the settings.
    void ApplyAndClose();

private:
    struct Bound {
        const OptionControl* control;
        QWidget* widget;
    };
    void BuildPage(int index);
    void SetDesignSize();
    QWidget* AddControl(kit::FormPage& page, const OptionControl& control);
    void Fill(const Bound& bound);
    void FillDevices();
    void Read(const Bound& bound, store::Settings& chosen) const;
    std::optional<int> ChosenDevice() const;
    void UpdateBitrateState();
    std::string ChooseFolder(const QString& title);
    std::string ChooseFile(const QString& title, const QString& filter);

    OptionsContext context_;
    QTabWidget* tabs_ = nullptr;
    std::vector<kit::FormPage*> pages_;
    std::vector<Bound> bound_;
    kit::ComboBox* device_ = nullptr;
    int device_shown_ = -1;
};

// Command 103: runs the dialog modally over `parent`.
void ShowOptions(QWidget* parent, OptionsContext context);

}  // namespace lumen::options
