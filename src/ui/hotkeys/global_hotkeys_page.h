// The Global Hotkeys page: the enable check box (544), the list of hotkeys (540) and the Add
// (541), Edit (542) and Remove (543) buttons. A plain widget so the options dialog can host it;
// until it does, GlobalHotkeysDialog shows it on its own.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "hotkeys/global_hotkeys.h"
#include "ui/kit/dialog.h"

class QCheckBox;

namespace lumen {

namespace kit {
class ListBox;
}
class HotkeyGrabs;

class GlobalHotkeysPage : public QWidget {
    Q_OBJECT
public:
    // `grabs` may be nullptr (nothing is grabbed); `save` writes the hotkeys after a change.
    GlobalHotkeysPage(hotkeys::HotkeyState& state, HotkeyGrabs* grabs, std::function<void()> save,
                      QWidget* parent = nullptr);

    // Runs the hotkey dialog; tests replace it to answer for the user.
    using RunDialog = std::function<bool(hotkeys::Hotkey& record, bool editing)>;
    void SetRunDialog(RunDialog run) { run_dialog_ = std::move(run); }

    void Add();
    void Edit();
    void Remove();
    void SetEnabled(bool enabled);

    kit::ListBox* list() const { return list_; }
    QCheckBox* enable_box() const { return enable_; }

private:
    void Fill(int select);
    std::vector<std::string> Lines() const;
    void Save();

    hotkeys::HotkeyState& state_;
    HotkeyGrabs* grabs_;
    std::function<void()> save_;
    RunDialog run_dialog_;
    QCheckBox* enable_ = nullptr;
    kit::ListBox* list_ = nullptr;
};

// The page in a window of its own, with a Close button.
class GlobalHotkeysDialog : public kit::Dialog {
    Q_OBJECT
public:
    GlobalHotkeysDialog(hotkeys::HotkeyState& state, HotkeyGrabs* grabs, std::function<void()> save,
                        QWidget* parent = nullptr);
    GlobalHotkeysPage* page() const { return page_; }

private:
    GlobalHotkeysPage* page_ = nullptr;
};

}  // namespace lumen
