/*
 * Builds the Assign Global Hotkey dialog: a combo box of action names, a HotkeyEdit capture field
 * in a labelled row of its own, and OK and Cancel buttons. The combo row index is the action
 * number. The record's action, modifiers and key go into the controls at the start, and come back
 * out in accept only when both of its checks pass.
 */
#include "ui/hotkeys/edit_hotkey_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "ui/hotkeys/hotkey_edit.h"
#include "ui/kit/combo_box.h"
#include "ui/kit/qt_text.h"

namespace lumen {

EditHotkeyDialog::EditHotkeyDialog(hotkeys::Hotkey& record, bool editing, QWidget* parent)
    : kit::Dialog(parent, "600", kit::Tr("Assign Global Hotkey")), record_(record) {
    // The rows follow hotkeys::Actions() in order, so a row index is the action value stored in
    // the record.
    QStringList actions;
    for (const hotkeys::HotkeyAction& action : hotkeys::Actions())
        actions.append(QString::fromUtf8(action.name));  // shown untranslated
    action_ = AddCombo("602", kit::Tr("&Action:"), actions);

    // The capture field, labelled as the kit labels its fields.
    hotkey_ = new HotkeyEdit(this);
    hotkey_->setObjectName("601");
    const QString label = kit::Tr("&Hotkey:");
    auto* caption = new QLabel(label, this);
    // The buddy lets the label's mnemonic move the focus to the field. The accessible name is the
    // label without its mnemonic marker.
    caption->setBuddy(hotkey_);
    hotkey_->setAccessibleName(kit::WithoutMnemonic(label));
    auto* row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(hotkey_, 1);
    // This assumes that the kit dialog's layout is a box layout.
    static_cast<QBoxLayout*>(layout())->addLayout(row);

    QPushButton* ok = AddButton("okButton", kit::Tr("BTN_OK"), [this] { accept(); });
    AddButton("cancelButton", kit::Tr("BTN_CANCEL"), [this] { reject(); });
    SetDefaultButton(ok);

    // An action outside 0..kActionCount-1 leaves the combo as AddCombo set it.
    if (record.action >= 0 && record.action < hotkeys::kActionCount)
        action_->setCurrentIndex(record.action);
    // A key of 0 means there is no hotkey yet, so the field stays empty.
    if (record.key != 0) hotkey_->SetHotkey(record.modifiers, record.key);
    // These two titles are shown as they are, like the warnings below.
    setWindowTitle(editing ? "Edit Global Hotkey" : "Add Global Hotkey");
    SetFirstFocus(action_);
}

void EditHotkeyDialog::accept() {
    // A refused OK keeps the dialog open with the focus in the field, and the record stays
    // unchanged.
    if (hotkey_->key() == 0) {
        QMessageBox::warning(this, "Error", "Please enter a hotkey.");
        hotkey_->setFocus();
        return;
    }
    // modifiers() holds only the Alt, Ctrl and Shift bits, so Ctrl+P passes and P alone is
    // refused.
    if (hotkey_->modifiers() == 0) {
        QMessageBox::warning(this, "Error",
                             "Global hotkeys require at least one modifier key (Ctrl, Alt, or "
                             "Shift).");
        hotkey_->setFocus();
        return;
    }
    record_.action = action_->currentIndex();
    record_.modifiers = hotkey_->modifiers();
    record_.key = hotkey_->key();
    kit::Dialog::accept();
}

}  // namespace lumen
