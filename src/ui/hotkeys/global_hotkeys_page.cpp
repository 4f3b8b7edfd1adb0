#include "ui/hotkeys/global_hotkeys_page.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/text_table.h"
#include "ui/hotkeys/edit_hotkey_dialog.h"
#include "ui/hotkeys/hotkey_grabs.h"
#include "ui/translate_widgets.h"

namespace lumen {

namespace {
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
}  // namespace

GlobalHotkeysPage::GlobalHotkeysPage(hotkeys::HotkeyState& state, HotkeyGrabs* grabs,
                                     std::function<void()> save, QWidget* parent)
    : QWidget(parent), state_(state), grabs_(grabs), save_(std::move(save)) {
    setObjectName("globalHotkeysPage");
    run_dialog_ = [this](hotkeys::Hotkey& record, bool editing) {
        EditHotkeyDialog dialog(record, editing, this);
        return dialog.exec() == QDialog::Accepted;
    };

    auto* layout = new QVBoxLayout(this);
    enable_ = new QCheckBox("&Enable global hotkeys", this);
    enable_->setObjectName("544");
    enable_->setChecked(state_.enabled);
    layout->addWidget(enable_);
    if (grabs_ == nullptr || !grabs_->available()) {
        // Say why the keys do nothing here (a Wayland session, no display).
        const std::string why = grabs_ != nullptr
                                    ? grabs_->why_not()
                                    : "Global hotkeys need an X11 display, and none was found.";
        auto* reason = new QLabel(Q(text::LookUpText(why.c_str())), this);
        reason->setObjectName("grabsUnavailable");
        reason->setWordWrap(true);
        reason->setFocusPolicy(Qt::TabFocus);  // reachable, so a screen reader reads it
        layout->addWidget(reason);
    }
    list_ = new QListWidget(this);
    list_->setObjectName("540");
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton("&Add...", this);
    add->setObjectName("541");
    auto* edit = new QPushButton("&Edit...", this);
    edit->setObjectName("542");
    auto* remove = new QPushButton("&Remove", this);
    remove->setObjectName("543");
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, [this] { Add(); });
    connect(edit, &QPushButton::clicked, this, [this] { Edit(); });
    connect(remove, &QPushButton::clicked, this, [this] { Remove(); });
    connect(list_, &QListWidget::itemActivated, this, [this] { Edit(); });
    connect(enable_, &QCheckBox::toggled, this, [this](bool on) { SetEnabled(on); });

    text::TranslateDialog(this);
    list_->setAccessibleName(Q(text::LookUpText("Global Hotkeys")));
    Fill(0);
}

void GlobalHotkeysPage::Fill(int select) {
    list_->clear();
    for (const hotkeys::Hotkey& hotkey : state_.hotkeys)
        list_->addItem(Q(hotkeys::HotkeyLine(hotkey)));
    if (list_->count() > 0) list_->setCurrentRow(std::clamp(select, 0, list_->count() - 1));
}

void GlobalHotkeysPage::Save() {
    if (save_) save_();
}

void GlobalHotkeysPage::Add() {
    hotkeys::Hotkey record;
    if (!run_dialog_(record, false)) return;
    record.id = state_.TakeId();
    state_.hotkeys.push_back(record);
    Fill(static_cast<int>(state_.hotkeys.size()) - 1);
    if (grabs_ != nullptr) {
        grabs_->UnregisterHotkeys();
        grabs_->RegisterHotkeys();
    }
    Save();
}

void GlobalHotkeysPage::Edit() {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(state_.hotkeys.size())) return;
    hotkeys::Hotkey copy = state_.hotkeys[row];
    if (!run_dialog_(copy, true)) return;
    hotkeys::Hotkey& record = state_.hotkeys[row];
    if (grabs_ != nullptr) grabs_->UnregisterOne(record.id);
    record.modifiers = copy.modifiers;
    record.key = copy.key;
    record.action = copy.action;
    if (grabs_ != nullptr && state_.enabled) grabs_->RegisterOne(record);
    list_->item(row)->setText(Q(hotkeys::HotkeyLine(record)));
    list_->setCurrentRow(row);
    Save();
}

void GlobalHotkeysPage::Remove() {
    const int row = list_->currentRow();
    if (row < 0 || row >= static_cast<int>(state_.hotkeys.size())) return;
    if (grabs_ != nullptr) grabs_->UnregisterOne(state_.hotkeys[row].id);
    state_.hotkeys.erase(state_.hotkeys.begin() + row);
    delete list_->takeItem(row);
    if (list_->count() > 0) list_->setCurrentRow(std::min(row, list_->count() - 1));
    Save();
}

void GlobalHotkeysPage::SetEnabled(bool enabled) {
    if (enabled == state_.enabled) return;
    state_.enabled = enabled;
    if (grabs_ != nullptr) {
        if (enabled)
            grabs_->RegisterHotkeys();
        else
            grabs_->UnregisterHotkeys();
    }
    Save();
}

GlobalHotkeysDialog::GlobalHotkeysDialog(hotkeys::HotkeyState& state, HotkeyGrabs* grabs,
                                         std::function<void()> save, QWidget* parent)
    : QDialog(parent) {
    setObjectName("globalHotkeysDialog");
    setWindowTitle("Global Hotkeys");
    auto* layout = new QVBoxLayout(this);
    page_ = new GlobalHotkeysPage(state, grabs, std::move(save), this);
    layout->addWidget(page_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Close", QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    text::TranslateDialog(this);
    resize(420, 320);
    page_->list()->setFocus();
}

}  // namespace lumen
