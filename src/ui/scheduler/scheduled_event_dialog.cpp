/*
 * Turns an EventForm into a form of controls and back again. The constructor fills each control
 * from `form`. Form reads every control into a new EventForm that keeps the original id. Save
 * passes that result to SaveEventForm and closes only when the event was stored. Changing the
 * source shows either the file row or the radio combo with its label. Changing the year or month
 * caps the day box at that month's length.
 */
#include "ui/scheduler/scheduled_event_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include "base/text_table.h"
#include "base/ui_port.h"
#include "ui/kit/combo_box.h"
#include "ui/kit/qt_text.h"

namespace lumen::scheduler {

using kit::Q;
using kit::Tr;
using kit::Utf8;

namespace {

// These are the bounds of the year box. A form year outside them is clamped by QSpinBox when it is
// set.
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2099;

// Keys are looked up through Tr in the given order. Combo indices are stored as the form's values,
// so that order must not change.
QStringList Translated(std::initializer_list<const char*> keys) {
    QStringList texts;
    for (const char* key : keys) texts << Tr(key);
    return texts;
}

// One number of the date or the time, named "Date: Year" and so on.
QSpinBox* AddNumber(QWidget* parent, const char* object_name, const QString& part, int minimum,
                    int maximum, int value) {
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(object_name);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    spin->setAccessibleName(part);
    return spin;
}

// Hides or shows each widget of a layout row. Items that are not widgets, such as spacers or
// nested layouts, are left alone.
void SetRowVisible(QHBoxLayout* row, bool visible) {
    for (int i = 0; i < row->count(); ++i)
        if (QWidget* widget = row->itemAt(i)->widget()) widget->setVisible(visible);
}

}  // namespace

ScheduledEventDialog::ScheduledEventDialog(UiPort& ui, const EventForm& form,
                                           std::vector<store::RadioFavorite> favorites,
                                           QWidget* parent)
    : kit::Dialog(parent, "scheduledEventDialog",
                  Tr(form.id != 0 ? "Edit Scheduled Event" : "Add Scheduled Event")),
      ui_(ui),
      id_(form.id),
      favorites_(std::move(favorites)) {
    name_ = AddEdit("nameEdit", Tr("&Name:"), Q(form.name), kit::LabelPlace::kBeside);
    name_->setMaxLength(kMaxNameLength);
    action_ =
        AddCombo("actionCombo", Tr("&Action:"), Translated({"Playback", "Recording", "Both"}));
    // form.action is used directly as the combo index, so its values follow the order Playback,
    // Recording, Both.
    action_->setCurrentIndex(form.action);
    source_ = AddCombo("sourceCombo", Tr("&Source:"), Translated({"File", "Radio"}));
    source_->setCurrentIndex(form.source_type == kSourceRadio ? 1 : 0);

    file_ = new QLineEdit(Q(form.file), this);
    file_->setObjectName("fileEdit");
    file_->setMaxLength(kMaxFileLength);
    file_row_ = AddFieldRow(Tr("&File:"), file_);
    auto* browse = new QPushButton(Tr("..."), this);
    browse->setObjectName("browseButton");
    browse->setAccessibleName(Tr("Select Audio File"));
    connect(browse, &QPushButton::clicked, this, [this] { ChooseFile(); });
    file_row_->addWidget(browse);

    radio_ = AddCombo("radioCombo", Tr("Ra&dio:"), {});
    for (const store::RadioFavorite& favorite : favorites_)
        radio_->addItem(Q(favorite.name), favorite.id);
    // findData returns -1 when the form's station is not among the favourites, so the first
    // favourite is selected instead.
    radio_->setCurrentIndex(std::max(radio_->findData(form.station_id), 0));

    const QString date = kit::WithoutMnemonic(Tr("&Date:")) + " ";
    year_ = AddNumber(this, "yearSpin", date + Tr("Year"), kFirstYear, kLastYear, form.when.year);
    QHBoxLayout* date_row = AddFieldRow(Tr("&Date:"), year_);
    year_->setAccessibleName(date + Tr("Year"));  // the row named it by the label alone
    month_ = AddNumber(this, "monthSpin", date + Tr("Month"), 1, 12, form.when.month);
    day_ = AddNumber(this, "daySpin", date + Tr("Day"), 1, 31, form.when.day);
    date_row->addWidget(month_);
    date_row->addWidget(day_);
    // Caps the day at the length of the form's month. QSpinBox clamps the current value to the new
    // maximum, so 31 for an April date becomes 30.
    FitDays();
    day_->setValue(form.when.day);
    // Each year or month change recomputes the cap. A day above the new maximum is clamped to it,
    // not wrapped.
    connect(year_, &QSpinBox::valueChanged, this, [this] { FitDays(); });
    connect(month_, &QSpinBox::valueChanged, this, [this] { FitDays(); });

    const QString time = kit::WithoutMnemonic(Tr("&Time:")) + " ";
    hour_ = AddNumber(this, "hourSpin", time + Tr("Hour"), 0, 23, form.when.hour);
    QHBoxLayout* time_row = AddFieldRow(Tr("&Time:"), hour_);
    hour_->setAccessibleName(time + Tr("Hour"));
    minute_ = AddNumber(this, "minuteSpin", time + Tr("Minute"), 0, 59, form.when.minute);
    time_row->addWidget(minute_);
    // Hour and minute wrap, so stepping up from 59 goes to 0. The date boxes do not wrap.
    for (QSpinBox* spin : {hour_, minute_}) spin->setWrapping(true);

    repeat_ = AddCombo("repeatCombo", Tr("&Repeat:"),
                       Translated({"Once", "Daily", "Weekly", "Weekdays", "Weekends", "Monthly"}));
    // repeat_type is the combo index, so it follows the order Once, Daily, Weekly, Weekdays,
    // Weekends, Monthly.
    repeat_->setCurrentIndex(form.repeat_type);

    duration_ = new QLineEdit(Q(form.duration), this);
    duration_->setObjectName("durationEdit");
    // Only digits can be typed, and an empty field is allowed. An empty duration reaches
    // SaveEventForm as an empty string.
    duration_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this));
    QHBoxLayout* duration_row = AddFieldRow(Tr("D&uration:"), duration_);
    // The unit after the field belongs to the field (its description, read with it), not a
    // loose text the screen reader would read as the dialog opens: a label with a buddy is not.
    auto* note = new QLabel(Tr("minutes (0 = no limit)"), this);
    note->setBuddy(duration_);
    duration_->setAccessibleDescription(note->text());
    duration_row->addWidget(note);

    stop_ = AddCombo("stopCombo", Tr("S&top:"),
                     Translated({"Both", "Playback only", "Recording only"}));
    stop_->setCurrentIndex(form.stop_action);
    enabled_ = AddCheckBox("enabledBox", Tr("&Enabled"), form.enabled);

    AddButtonSpace();
    SetDefaultButton(AddButton("okButton", Tr("BTN_OK"), [this] { Save(); }));
    AddButton("cancelButton", Tr("BTN_CANCEL"), [this] { reject(); });

    // Connected before the first ShowSource call, which sets the starting visibility for the
    // form's source.
    connect(source_, &QComboBox::currentIndexChanged, this, [this] { ShowSource(); });
    ShowSource();
    SetFirstFocus(name_);
}

void ScheduledEventDialog::ShowSource() {
    // Any index other than the radio one counts as File, including -1.
    const bool file = source_->currentIndex() != kSourceRadio;
    SetRowVisible(file_row_, file);
    radio_->setVisible(!file);
    // AddCombo returns only the combo, so its label is found through the label's buddy.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->buddy() == radio_) label->setVisible(!file);
}

void ScheduledEventDialog::FitDays() {
    day_->setMaximum(DaysInMonth(year_->value(), month_->value()));
}

EventForm ScheduledEventDialog::Form() const {
    EventForm form;
    form.id = id_;
    form.name = Utf8(name_->text());
    form.action = action_->currentIndex();
    // Any other index, including -1, is stored as a file source.
    form.source_type = source_->currentIndex() == kSourceRadio ? kSourceRadio : kSourceFile;
    form.file = Utf8(file_->text());
    // An empty radio combo, with no favourites, gives station 0.
    form.station_id = radio_->currentIndex() >= 0 ? radio_->currentData().toInt() : 0;
    form.when = {year_->value(), month_->value(), day_->value(), hour_->value(), minute_->value()};
    form.repeat_type = repeat_->currentIndex();
    form.duration = Utf8(duration_->text());
    form.stop_action = stop_->currentIndex();
    form.enabled = enabled_->isChecked();
    return form;
}

void ScheduledEventDialog::Save() {
    const SaveOutcome outcome = SaveEventForm(Form());
    if (outcome.saved) {
        accept();
        return;
    }
    // The outcome carries text keys, which are looked up here. Its warning flag chooses between
    // the warning and error icons.
    ui_.ShowMessage(text::LookUpText(outcome.title), text::LookUpText(outcome.message),
                    outcome.warning ? MessageIcon::kWarning : MessageIcon::kError);
    // Focus moves to the field the outcome names. kNone leaves the focus where it was.
    switch (outcome.focus) {
        case FormField::kName:
            name_->setFocus();
            break;
        case FormField::kRadio:
            radio_->setFocus();
            break;
        case FormField::kFile:
            file_->setFocus();
            break;
        case FormField::kNone:
            break;
    }
}

void ScheduledEventDialog::ChooseFile() {
    const std::vector<std::string> chosen = ui_.ChooseFilesToOpen(
        text::LookUpText("Select Audio File"),
        {"All Supported (*.mp3 *.wav *.ogg *.oga *.flac *.m4a *.m4b *.wma *.aac *.opus *.aiff "
         "*.ape *.wv *.mid *.midi)",
         "All Files (*)"},
        false);
    // A cancelled chooser gives an empty list and leaves the field unchanged. Only the first
    // chosen path is used.
    if (!chosen.empty()) file_->setText(Q(chosen.front()));
}

}  // namespace lumen::scheduler
