#include "ui/hotkeys/edit_hotkey_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/text_table.h"
#include "ui/hotkeys/hotkey_edit.h"
#include "ui/translate_widgets.h"

namespace lumen {

EditHotkeyDialog::EditHotkeyDialog(hotkeys::Hotkey& record, bool editing, QWidget* parent)
    : QDialog(parent), record_(record) {
    setObjectName("600");
    setWindowTitle("Assign Global Hotkey");

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    action_ = new QComboBox(this);
    action_->setObjectName("602");
    for (const hotkeys::HotkeyAction& action : hotkeys::Actions())
        action_->addItem(QString::fromUtf8(action.name));
    hotkey_ = new HotkeyEdit(this);
    hotkey_->setObjectName("601");
    auto* action_label = new QLabel("&Action:", this);
    auto* hotkey_label = new QLabel("&Hotkey:", this);
    action_label->setBuddy(action_);
    hotkey_label->setBuddy(hotkey_);
    form->addRow(action_label, action_);
    form->addRow(hotkey_label, hotkey_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    text::TranslateDialog(this);
    // Labels in a form give no name to the fields on every platform: name them ourselves.
    action_->setAccessibleName(action_label->text().remove('&').remove(':').trimmed());
    hotkey_->setAccessibleName(hotkey_label->text().remove('&').remove(':').trimmed());

    if (record.action >= 0 && record.action < hotkeys::kActionCount)
        action_->setCurrentIndex(record.action);
    if (record.key != 0) hotkey_->SetHotkey(record.modifiers, record.key);
    // Shown as they are, as the list shows the action names.
    setWindowTitle(editing ? "Edit Global Hotkey" : "Add Global Hotkey");
    action_->setFocus();
}

void EditHotkeyDialog::accept() {
    if (hotkey_->key() == 0) {
        QMessageBox::warning(this, "Error", "Please enter a hotkey.");
        hotkey_->setFocus();
        return;
    }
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
    QDialog::accept();
}

}  // namespace lumen
