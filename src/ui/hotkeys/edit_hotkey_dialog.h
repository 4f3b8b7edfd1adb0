// "Assign Global Hotkey": an action from the table and a key combination for it. Used by the
// Add and Edit buttons of the Global Hotkeys page.
#pragma once

#include "hotkeys/global_hotkeys.h"
#include "ui/kit/dialog.h"

class QComboBox;

namespace lumen {

class HotkeyEdit;

class EditHotkeyDialog : public kit::Dialog {
    Q_OBJECT
public:
    // `record` is what the dialog starts from; on OK it holds the new modifiers, key and action
    // (its id is left alone).
    EditHotkeyDialog(hotkeys::Hotkey& record, bool editing, QWidget* parent = nullptr);

    void accept() override;

    HotkeyEdit* hotkey_edit() const { return hotkey_; }
    QComboBox* action_combo() const { return action_; }

private:
    hotkeys::Hotkey& record_;
    QComboBox* action_ = nullptr;
    HotkeyEdit* hotkey_ = nullptr;
};

}  // namespace lumen
