/*
 * Shows the hotkey records of a shared HotkeyState as list lines and changes them through Add,
 * Edit, Remove and the enable check box. Add, Edit and Remove change state_.hotkeys, update the
 * X11 grabs when grabs_ is set, show the list again with the current row near the changed one, and
 * then call save_. The edit dialog is reached only through run_dialog_, which tests can replace.
 * When grabs_ is null, only the list and the saved file change.
 */
#include "ui/hotkeys/global_hotkeys_page.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "ui/hotkeys/edit_hotkey_dialog.h"
#include "ui/hotkeys/hotkey_grabs.h"
#include "ui/kit/list_box.h"
#include "ui/kit/qt_text.h"

namespace lumen {

GlobalHotkeysPage::GlobalHotkeysPage(hotkeys::HotkeyState& state, HotkeyGrabs* grabs,
                                     std::function<void()> save, QWidget* parent)
    : QWidget(parent), state_(state), grabs_(grabs), save_(std::move(save)) {
    setObjectName("globalHotkeysPage");
    // This is the default runner. The record is changed only when the user presses OK.
    run_dialog_ = [this](hotkeys::Hotkey& record, bool editing) {
        EditHotkeyDialog dialog(record, editing, this);
        return dialog.exec() == QDialog::Accepted;
    };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    enable_ = new QCheckBox(kit::Tr("&Enable global hotkeys"), this);
    enable_->setObjectName("544");
    // The check is set before the toggled connection below exists, so setting it does not call
    // SetEnabled.
    enable_->setChecked(state_.enabled);
    layout->addWidget(enable_);
    // A null grabs_ is explained with this fixed text; otherwise the grabs' own reason is shown.
    if (grabs_ == nullptr || !grabs_->available()) {
        // Say why the keys do nothing here (a Wayland session, no display).
        const std::string why = grabs_ != nullptr
                                    ? grabs_->why_not()
                                    : "Global hotkeys need an X11 display, and none was found.";
        auto* reason = new QLabel(kit::Tr(why.c_str()), this);
        reason->setObjectName("grabsUnavailable");
        reason->setWordWrap(true);
        // The text is plain, so the reason is never read as markup.
        reason->setTextFormat(Qt::PlainText);
        layout->addWidget(reason);
    }
    list_ = new kit::ListBox(this, "540", kit::WithoutMnemonic(kit::Tr("Global Hotkeys")));
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(kit::Tr("&Add..."), this);
    add->setObjectName("541");
    auto* edit = new QPushButton(kit::Tr("&Edit..."), this);
    edit->setObjectName("542");
    auto* remove = new QPushButton(kit::Tr("&Remove"), this);
    remove->setObjectName("543");
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    connect(edit, &QPushButton::clicked, this, [this] { Edit(); });
    connect(remove, &QPushButton::clicked, this, [this] { Remove(); });
    // Activating a line edits the current row. The row argument is unused because Edit reads
    // currentRow itself.
    list_->OnActivate([this](int) { Edit(); });
    list_->OnKey(Qt::Key_Delete, Qt::NoModifier, [this] {
        Remove();
        return true;
    });
    connect(enable_, &QCheckBox::toggled, this, [this](bool on) { SetEnabled(on); });
    // Fill clamps its argument, so 0 is also correct for an empty list.
    Fill(0);
}

std::vector<std::string> GlobalHotkeysPage::Lines() const {
    std::vector<std::string> lines;
    for (const hotkeys::Hotkey& hotkey : state_.hotkeys)
        lines.push_back(hotkeys::HotkeyLine(hotkey));
    return lines;
}

void GlobalHotkeysPage::Fill(int select) {
    list_->SetLines(Lines());
    // With 3 lines, a select of 5 becomes 2 and -1 becomes 0. An empty list gets no current row.
    if (list_->LineCount() > 0) list_->SetCurrent(std::clamp(select, 0, list_->LineCount() - 1));
}

void GlobalHotkeysPage::Save() {
    if (save_) save_();
}

void GlobalHotkeysPage::Add() {
    // A default Hotkey goes into the dialog. The id is taken only after OK, so a cancelled add
    // uses up no id.
    hotkeys::Hotkey record;
    if (!run_dialog_(record, false)) return;
    record.id = state_.TakeId();
    state_.hotkeys.push_back(record);
    // The new record is the last one, so its line becomes the current one.
    Fill(static_cast<int>(state_.hotkeys.size()) - 1);
    if (grabs_ != nullptr) {
        // Releasing everything and grabbing it again takes in the new record. RegisterHotkeys
        // leaves the records out while the enabled flag is off.
        grabs_->UnregisterHotkeys();
        grabs_->RegisterHotkeys();
    }
    Save();
}

void GlobalHotkeysPage::Edit() {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(state_.hotkeys.size())) return;
    // The dialog works on a copy, so Cancel leaves the stored record untouched.
    hotkeys::Hotkey copy = state_.hotkeys[row];
    if (!run_dialog_(copy, true)) return;
    hotkeys::Hotkey& record = state_.hotkeys[row];
    // The old combination is released under the record's id before the keys change. The new one is
    // grabbed under the same id, but only while hotkeys are enabled.
    if (grabs_ != nullptr) grabs_->UnregisterOne(record.id);
    record.modifiers = copy.modifiers;
    record.key = copy.key;
    record.action = copy.action;
    if (grabs_ != nullptr && state_.enabled) grabs_->RegisterOne(record);
    Fill(row);
    Save();
}

void GlobalHotkeysPage::Remove() {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(state_.hotkeys.size())) return;
    // The grab is released before the erase, because its id is read from the record.
    if (grabs_ != nullptr) grabs_->UnregisterOne(state_.hotkeys[row].id);
    state_.hotkeys.erase(state_.hotkeys.begin() + row);
    // The current row stays at the same index, or moves to the last row when the removed line was
    // the last one. When no line is left, -1 is passed.
    list_->ShowLinesAfterRemoval(Lines(),
                                 std::min(row, static_cast<int>(state_.hotkeys.size()) - 1));
    Save();
}

void GlobalHotkeysPage::SetEnabled(bool enabled) {
    // A toggle to the value already held does nothing, so nothing is grabbed or saved again.
    if (enabled == state_.enabled) return;
    state_.enabled = enabled;
    if (grabs_ != nullptr) {
        // UnregisterHotkeys also releases the media keys. Turning hotkeys off drops those grabs
        // too, and turning them on grabs them again along with the records.
        if (enabled)
            grabs_->RegisterHotkeys();
        else
            grabs_->UnregisterHotkeys();
    }
    Save();
}

GlobalHotkeysDialog::GlobalHotkeysDialog(hotkeys::HotkeyState& state, HotkeyGrabs* grabs,
                                         std::function<void()> save, QWidget* parent)
    : kit::Dialog(parent, "globalHotkeysDialog", kit::Tr("Global Hotkeys")) {
    page_ = new GlobalHotkeysPage(state, grabs, std::move(save), this);
    // The page takes the stretch of the dialog's layout.
    static_cast<QBoxLayout*>(layout())->addWidget(page_, 1);
    AddButtonSpace();
    AddCloseButton();
    resize(420, 320);
    SetFirstFocus(page_->list());
}

}  // namespace lumen
