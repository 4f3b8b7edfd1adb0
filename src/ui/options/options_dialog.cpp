/*
 * Builds the options dialog from the page table. Each control that edits a setting is kept in
 * bound_ with its widget. On opening, Fill copies each bound row's value from the application
 * settings into its widget. On OK, Read copies the widgets back into a copy of those settings, and
 * ApplyOptions applies that copy with the edited rows and the output device, if a different one
 * was picked. The device list and hotkey page stay out of bound_. The impulse response name is
 * filled but never read back, because its chooser, like the hotkey page and the order reset, acts
 * as soon as it is used.
 */
#include "ui/options/options_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "audio/audio_library.h"
#include "base/text_table.h"
#include "hotkeys/global_hotkeys.h"
#include "platform/paths.h"
#include "playback/audio_output.h"
#include "speech/speech_queue.h"
#include "store/database.h"
#include "store/settings.h"
#include "store/settings_file.h"
#include "store/settings_schema.h"
#include "ui/hotkeys/global_hotkeys_page.h"
#include "ui/kit/combo_box.h"
#include "ui/kit/form_page.h"
#include "ui/kit/qt_text.h"
#include "ui/options/option_pages.h"

namespace lumen::options {

using kit::Q;
using kit::Tr;
using kit::Utf8;
using store::SettingRow;
using store::SettingType;
using store::SettingValue;

namespace {

// Device menu commands count up from this value. A device's list index is its command minus this
// value, and that index is stored as the combo item's data.
constexpr int kFirstDeviceCommand = 5000;
// Indices in the format list (control 833) at which UpdateBitrateState enables the bitrate list
// (834).
constexpr int kMp3Format = 1;
constexpr int kOggFormat = 2;

// Object names are the control ids as decimal text, so 833 becomes "833", which is how
// UpdateBitrateState finds its two combos.
QString ObjectName(int id) {
    return QString::number(id);
}

// The value of a row as a number (bool, int, percent and real rows).
double NumberOf(const store::Settings& s, const SettingRow& row) {
    // String, secret and any other rows give 0.
    switch (row.type) {
        case SettingType::kBool:
            return SettingValue<bool>(s, row) ? 1.0 : 0.0;
        case SettingType::kInt:
            return SettingValue<int>(s, row);
        case SettingType::kPercent:
        case SettingType::kReal:
            return SettingValue<float>(s, row);
        default:
            return 0.0;
    }
}

// Bool rows take any nonzero value as true. Int rows are rounded to the nearest, so 2.5 becomes 3.
// Percent and real rows keep the fraction as a float.
void SetNumber(store::Settings& s, const SettingRow& row, double value) {
    switch (row.type) {
        case SettingType::kBool:
            SettingValue<bool>(s, row) = value != 0.0;
            break;
        case SettingType::kInt:
            SettingValue<int>(s, row) = static_cast<int>(std::lround(value));
            break;
        case SettingType::kPercent:
        case SettingType::kReal:
            SettingValue<float>(s, row) = static_cast<float>(value);
            break;
        default:
            break;
    }
}

bool IsTextRow(const SettingRow& row) {
    return row.type == SettingType::kString || row.type == SettingType::kSecret;
}

// A row without a range accepts any value; both bounds are inclusive.
bool InRange(const SettingRow& row, double value) {
    return !row.ranged || (value >= row.minimum && value <= row.maximum);
}

// The item of a choice list the setting matches, -1 when none does.
int MatchingChoice(const store::Settings& s, const SettingRow& row) {
    // Text choices are compared as strings, and only on text rows. Numeric choices match within
    // 1e-4, so a float setting holding 0.7f still matches a choice of 0.7.
    for (size_t i = 0; i < row.choices.size(); ++i) {
        const store::SettingChoice& choice = row.choices[i];
        if (choice.text != nullptr
                ? IsTextRow(row) && SettingValue<std::string>(s, row) == choice.text
                : std::fabs(NumberOf(s, row) - choice.value) < 1e-4)
            return static_cast<int>(i);
    }
    return -1;
}

// The item shown when the setting matches none: the one of the default value. The language
// list shows the language in use when none is stored.
int ShownChoice(const store::Settings& s, const SettingRow& row) {
    const int match = MatchingChoice(s, row);
    if (match >= 0) return match;
    // The default is put into a copy, so the live settings are left untouched.
    store::Settings defaults = s;
    if (IsTextRow(row)) {
        SettingValue<std::string>(defaults, row) =
            row.choices.size() > 0 && std::string(row.key) == "Language" ? text::CurrentLanguage()
                                                                         : row.default_text;
    } else {
        SetNumber(defaults, row, row.default_number);
    }
    // When even the default matches no choice, the first item is shown.
    return std::max(0, MatchingChoice(defaults, row));
}

QString ShownNumber(const store::Settings& s, const SettingRow& row) {
    // Real rows are printed with no decimals and rounded by printf, so 2.6 shows as "3". Other
    // rows are rounded with lround.
    if (row.type == SettingType::kReal) {
        char text[64];
        std::snprintf(text, sizeof text, "%.0f", NumberOf(s, row));
        return QString::fromLatin1(text);
    }
    return QString::number(static_cast<long long>(std::lround(NumberOf(s, row))));
}

QString FileNamePart(const std::string& path) {
    // Only the last path component is shown, e.g. a path ending in hall.wav shows hall.wav.
    return Q(std::filesystem::path(path).filename().string());
}

}  // namespace

OptionsDialog::OptionsDialog(OptionsContext context, QWidget* parent)
    : kit::Dialog(parent, "500", Tr("Options")), context_(std::move(context)) {
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("501");
    tabs_->tabBar()->setAccessibleName(Tr("Options"));
    // Pages change with Ctrl+Tab and Ctrl+Shift+Tab from any control, and the focus then goes
    // to the page's first control. The tab row itself takes no focus: its current tab reports
    // itself focused wherever the focus is, and a screen reader would be told of two places.
    tabs_->tabBar()->setFocusPolicy(Qt::NoFocus);
    AddWidget(tabs_, 1);
    const auto pages = OptionPages();
    // Every page is built before any Fill runs, so bound_ holds all bound controls in page order.
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) BuildPage(i);

    AddButtonSpace();
    QPushButton* ok = AddButton("1", Tr("OK"), [this] { ApplyAndClose(); });
    AddButton("2", Tr("Cancel"), [this] { reject(); });
    SetDefaultButton(ok);

    // Ctrl+Tab and Ctrl+Shift+Tab wherever the focus is, the hotkey list included.
    auto page_step = [this](int step) {
        // Adding count before the modulo makes stepping back wrap: with 13 pages, step -1 from
        // page 0 gives (0 - 1 + 13) % 13 = 12.
        const int count = tabs_->count();
        ShowPage((tabs_->currentIndex() + step + count) % count);
    };
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Tab)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                [page_step] { page_step(1); });
    // With Shift held, Tab usually arrives as Key_Backtab, so both sequences are registered.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                [page_step] { page_step(-1); });

    // FillDevices records device_shown_, which ChosenDevice later compares against.
    FillDevices();
    for (const Bound& bound : bound_) Fill(bound);
    // Called after Fill because setting the format list to the index it already holds emits no
    // change signal, which would leave the bitrate list's state unset.
    UpdateBitrateState();
    tabs_->setCurrentIndex(0);
    SetDesignSize();
    // The first focus goes to the first page's first control, when that page has one.
    if (QWidget* first = pages_.front()->FirstControl()) SetFirstFocus(first);
}

void OptionsDialog::SetDesignSize() {
    // 340 x 260 dialog units of the dialog's font: a unit is a quarter of the average character
    // width and an eighth of the character height. Texts longer than that width are cut, which
    // the layout audit reports; the height grows to what the longest page needs.
    const QFontMetrics metrics(font());
    const QString sample = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The sample holds 52 letters, so dividing by 26 gives the width of two characters, and (w +
    // 1) / 2 rounds it to one average character. A 338-pixel sample gives 338 / 26 = 13, then (13
    // + 1) / 2 = 7, and a width of 340 * 7 / 4 = 595.
    const int base_x = (metrics.horizontalAdvance(sample) / 26 + 1) / 2;
    const int base_y = metrics.height();
    // With no constraint, the layout imposes no minimum or fixed size of its own, so the
    // setMinimumSize and resize below hold.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    const int width = 340 * base_x / 4;
    // A 16-pixel character height gives 260 * 16 / 8 = 520, unless the layout's minimum is taller.
    const int height = std::max(260 * base_y / 8, layout()->minimumSize().height());
    setMinimumSize(width, height);
    resize(width, height);
}

void OptionsDialog::BuildPage(int index) {
    const OptionPage& page = OptionPages()[static_cast<size_t>(index)];
    auto* form = kit::AddTabPage<kit::FormPage>(tabs_, page.object_name, Tr(page.title));
    for (const OptionControl& control : page.controls) {
        QWidget* widget = AddControl(*form, control);
        // Only controls for which AddControl returns a widget are bound; hints, the device list,
        // the hotkey page and the reset button return nullptr. Bound points into the page table,
        // which must outlive the dialog.
        if (widget != nullptr) bound_.push_back({&control, widget});
    }
    form->Finish();
    pages_.push_back(form);
}

QWidget* OptionsDialog::AddControl(kit::FormPage& page, const OptionControl& control) {
    const QString id = ObjectName(control.id);
    const QString label = Tr(control.label);
    // Row is null for a control that edits no setting; a choice control then gets an empty item
    // list.
    const SettingRow* row = control.Row();
    switch (control.kind) {
        case ControlKind::kHint:
            page.AddHint(label);
            return nullptr;
        case ControlKind::kCheck:
            return page.AddCheck(id, label);
        case ControlKind::kChoice:
        case ControlKind::kEditableChoice: {
            QStringList items;
            if (row != nullptr)
                for (const store::SettingChoice& choice : row->choices) items << Q(choice.label);
            kit::ComboBox* combo = page.AddCombo(id, label, items, control.label_above);
            if (control.kind == ControlKind::kEditableChoice) {
                combo->setEditable(true);
                // NoInsert keeps typed numbers from being added as items. The validator admits
                // digits only, and also admits empty text.
                combo->setInsertPolicy(QComboBox::NoInsert);
                combo->setValidator(
                    new QRegularExpressionValidator(QRegularExpression("[0-9]*"), combo));
                // The inner line edit gets the combo's accessible name, so a screen reader names
                // the field being typed in.
                combo->lineEdit()->setAccessibleName(combo->accessibleName());
            }
            // Only the format list drives the bitrate list's enabled state.
            if (control.id == 833)
                connect(combo, &QComboBox::currentIndexChanged, this,
                        [this] { UpdateBitrateState(); });
            return combo;
        }
        case ControlKind::kNumber:
        case ControlKind::kNumberAtLeastMin: {
            QLineEdit* edit = page.AddEdit(id, label, {});
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
            return edit;
        }
        case ControlKind::kReal:
            return page.AddEdit(id, label, {});
        case ControlKind::kText:
        case ControlKind::kSecret: {
            QLineEdit* edit = page.AddEdit(id, label, {}, control.label_above);
            if (control.kind == ControlKind::kSecret) edit->setEchoMode(QLineEdit::Password);
            return edit;
        }
        case ControlKind::kFolder:
        case ControlKind::kFile:
        case ControlKind::kImpulseResponse: {
            QPushButton* button = nullptr;
            const char* button_text =
                control.kind == ControlKind::kImpulseResponse ? "..." : "&Browse...";
            // AddEditWithButton hands back its button through the last argument, which the connect
            // below needs.
            QLineEdit* edit = page.AddEditWithButton(id, label, ObjectName(control.button_id),
                                                     Tr(button_text), &button);
            edit->setReadOnly(control.read_only);
            const QString title = Tr(control.chooser_title);
            const QString filter = control.file_filter != nullptr ? Q(control.file_filter) : "";
            const ControlKind kind = control.kind;
            // Title, filter and kind are captured by value, so the handler does not refer back to
            // the control.
            connect(button, &QPushButton::clicked, this, [this, edit, title, filter, kind] {
                if (kind == ControlKind::kFolder) {
                    // An empty path means Cancel and leaves the field as it was.
                    const std::string folder = ChooseFolder(title);
                    if (!folder.empty()) edit->setText(Q(folder));
                } else {
                    const std::string file = ChooseFile(title, filter);
                    if (file.empty()) return;
                    if (kind == ControlKind::kFile) {
                        edit->setText(Q(file));
                        return;
                    }
                    // The impulse response is taken at once, before OK or Cancel, and the field
                    // then shows only its file name.
                    TakeImpulseResponse(file);
                    edit->setText(FileNamePart(file));
                }
                edit->setFocus();
            });
            return edit;
        }
        case ControlKind::kDevice: {
            // The device list is filled by FillDevices and read by ChosenDevice, not through
            // bound_.
            device_ = page.AddCombo(id, label, {});
            return nullptr;
        }
        case ControlKind::kHotkeys: {
            hotkeys::HotkeyState& state =
                context_.hotkeys != nullptr ? *context_.hotkeys : hotkeys::Hotkeys();
            auto* hotkeys_page =
                new GlobalHotkeysPage(state, context_.grabs, context_.save_hotkeys, &page);
            page.AddWidget(hotkeys_page, 1);
            return nullptr;
        }
        case ControlKind::kResetOrder: {
            QPushButton* button = page.AddButton(id, label);
            // Both orders are reset as soon as the button is pressed, whatever OK or Cancel later
            // does.
            connect(button, &QPushButton::clicked, this, [] {
                store::ResetFavoriteOrder();
                store::ResetSubscriptionOrder();
                speech::speak(text::LookUpText("Order reset to alphabetical"), true);
            });
            return nullptr;
        }
    }
    return nullptr;
}

void OptionsDialog::Fill(const Bound& bound) {
    // Fill reads the live settings, not a copy.
    store::Settings& s = store::AppSettings();
    const OptionControl& control = *bound.control;
    const SettingRow* row = control.Row();
    if (row == nullptr) return;
    switch (control.kind) {
        case ControlKind::kCheck:
            static_cast<QCheckBox*>(bound.widget)->setChecked(SettingValue<bool>(s, *row));
            break;
        case ControlKind::kChoice:
        case ControlKind::kEditableChoice:
            static_cast<QComboBox*>(bound.widget)->setCurrentIndex(ShownChoice(s, *row));
            break;
        case ControlKind::kNumber:
        case ControlKind::kNumberAtLeastMin:
        case ControlKind::kReal:
            static_cast<QLineEdit*>(bound.widget)->setText(ShownNumber(s, *row));
            break;
        case ControlKind::kText:
        case ControlKind::kSecret:
        case ControlKind::kFolder:
        case ControlKind::kFile: {
            auto* edit = static_cast<QLineEdit*>(bound.widget);
            // The field accepts one character fewer than the row's max_chars.
            edit->setMaxLength(static_cast<int>(row->max_chars) - 1);
            std::string& value = SettingValue<std::string>(s, *row);
            // An empty recording folder is the Music folder, from now on.
            if (value.empty() && control.id == 830) value = platform::MusicFolder().string();
            edit->setText(Q(value));
            break;
        }
        case ControlKind::kImpulseResponse:
            static_cast<QLineEdit*>(bound.widget)
                ->setText(FileNamePart(SettingValue<std::string>(s, *row)));
            break;
        default:
            break;
    }
}

void OptionsDialog::FillDevices() {
    if (device_ == nullptr) return;
    int current = -1;
    // For example, command 5002 gives index 2, which is stored as the item's data. The checked
    // item becomes the current one.
    for (const playback::DeviceMenuItem& item : playback::DeviceMenuItems()) {
        const int index = item.command - kFirstDeviceCommand;
        if (index < 1) continue;  // the silent device is not offered here
        device_->addItem(Q(item.name), index);
        if (item.checked) current = device_->count() - 1;
    }
    // No sound device at all: the list names the silent one that is in use, rather than
    // showing nothing.
    audio::DeviceInfo silent;
    // Only when no device was listed is device 0 asked for its info, and it is added with data 0.
    if (device_->count() == 0 && audio::GetDeviceInfo(0, &silent))
        device_->addItem(Q(silent.name), 0);
    // If no item was checked, the first one is shown.
    device_->setCurrentIndex(current >= 0 ? current : 0);
    device_shown_ = device_->currentIndex();
}

void OptionsDialog::Read(const Bound& bound, store::Settings& chosen) const {
    const OptionControl& control = *bound.control;
    const SettingRow* row = control.Row();
    if (row == nullptr) return;
    // For kNumberAtLeastMin, a value below the minimum is raised to it before the range test. A
    // value still out of range is dropped, and chosen keeps the value copied from the settings.
    // With a range of 10 to 100, typing 5 gives 10 for kNumberAtLeastMin but keeps the old value
    // for kNumber.
    auto take_number = [&](double value) {
        if (control.kind == ControlKind::kNumberAtLeastMin && row->ranged)
            value = std::max(value, row->minimum);
        if (InRange(*row, value)) SetNumber(chosen, *row, value);
    };
    switch (control.kind) {
        case ControlKind::kCheck:
            SettingValue<bool>(chosen, *row) = static_cast<QCheckBox*>(bound.widget)->isChecked();
            break;
        case ControlKind::kChoice: {
            const int index = static_cast<QComboBox*>(bound.widget)->currentIndex();
            // No valid item, such as -1 on an empty list, leaves the setting unchanged.
            if (index < 0 || index >= static_cast<int>(row->choices.size())) break;
            const store::SettingChoice& choice = row->choices[static_cast<size_t>(index)];
            if (choice.text != nullptr)
                SettingValue<std::string>(chosen, *row) = choice.text;
            else
                SetNumber(chosen, *row, choice.value);
            break;
        }
        case ControlKind::kEditableChoice:
            // atoi reads an empty or non-numeric text as 0, which is then kept only if 0 is in
            // range.
            take_number(
                std::atoi(Utf8(static_cast<QComboBox*>(bound.widget)->currentText()).c_str()));
            break;
        case ControlKind::kNumber:
        case ControlKind::kNumberAtLeastMin:
            take_number(std::atoi(Utf8(static_cast<QLineEdit*>(bound.widget)->text()).c_str()));
            break;
        case ControlKind::kReal:
            // atof keeps the fraction, even though Fill showed none.
            take_number(std::atof(Utf8(static_cast<QLineEdit*>(bound.widget)->text()).c_str()));
            break;
        case ControlKind::kText:
        case ControlKind::kSecret:
        case ControlKind::kFolder:
        case ControlKind::kFile:
            SettingValue<std::string>(chosen, *row) =
                Utf8(static_cast<QLineEdit*>(bound.widget)->text());
            break;
        default:
            break;
    }
}

std::optional<int> OptionsDialog::ChosenDevice() const {
    // Only a device the user picked: the one shown at first may be the system's default.
    if (device_ == nullptr || device_->currentIndex() < 0 ||
        device_->currentIndex() == device_shown_)
        return std::nullopt;
    // The item data is the device index that FillDevices stored.
    return device_->currentData().toInt();
}

void OptionsDialog::UpdateBitrateState() {
    auto* format = findChild<QComboBox*>("833");
    auto* bitrate = findChild<QComboBox*>("834");
    if (format == nullptr || bitrate == nullptr) return;
    const int index = format->currentIndex();
    bitrate->setEnabled(index == kMp3Format || index == kOggFormat);
}

void OptionsDialog::ShowPage(int index) {
    // An index outside the tabs is ignored.
    if (index < 0 || index >= tabs_->count()) return;
    tabs_->setCurrentIndex(index);
    if (QWidget* first = pages_[static_cast<size_t>(index)]->FirstControl()) first->setFocus();
}

void OptionsDialog::ApplyAndClose() {
    // Starting from a copy keeps every value no page edits, and every value Read rejects.
    store::Settings chosen = store::AppSettings();
    for (const Bound& bound : bound_) Read(bound, chosen);
    // Rows are applied in page order from EditedRows; the device is passed only when the user
    // changed it.
    ApplyOptions(chosen, EditedRows(), ChosenDevice(), context_.ports);
    accept();
}

std::string OptionsDialog::ChooseFolder(const QString& title) {
    // These context hooks replace the system dialogs; like QFileDialog, they give an empty string
    // for Cancel.
    if (context_.choose_folder) return context_.choose_folder(title);
    return Utf8(QFileDialog::getExistingDirectory(this, title));
}

std::string OptionsDialog::ChooseFile(const QString& title, const QString& filter) {
    if (context_.choose_file) return context_.choose_file(title, filter);
    return Utf8(QFileDialog::getOpenFileName(this, title, {}, filter));
}

void ShowOptions(QWidget* parent, OptionsContext context) {
    // The dialog lives on the stack for the modal run and is destroyed when exec returns.
    OptionsDialog dialog(std::move(context), parent);
    dialog.exec();
}

}  // namespace lumen::options
