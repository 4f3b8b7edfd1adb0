// The Add/Edit Scheduled Event dialog: name, what to do, the source (a file or a radio
// favourite), the local date and time of the start, the repeat, the duration and what its end
// stops. The date and time are plain spin boxes, one per number, each named, because a screen
// reader reads and changes them one by one where it loses its way in a date edit's sections.
#pragma once

#include <QString>
#include <vector>

#include "scheduler/event_form.h"
#include "store/database.h"
#include "ui/kit/dialog.h"

class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace lumen {
class UiPort;
}

namespace lumen::kit {
class ComboBox;
}

namespace lumen::scheduler {

class ScheduledEventDialog : public kit::Dialog {
    Q_OBJECT
public:
    // `form.id` 0 adds an event, anything else edits that event. The radio combo lists
    // `favorites` in their order.
    ScheduledEventDialog(UiPort& ui, const EventForm& form,
                         std::vector<store::RadioFavorite> favorites, QWidget* parent = nullptr);

    // What the fields hold now.
    EventForm Form() const;
    // OK: checks and stores the form; closes only once it is stored.
    void Save();
    void ChooseFile();

    QLineEdit* NameEdit() const { return name_; }
    kit::ComboBox* SourceCombo() const { return source_; }
    QLineEdit* FileEdit() const { return file_; }
    kit::ComboBox* RadioCombo() const { return radio_; }
    QSpinBox* YearSpin() const { return year_; }
    QSpinBox* MonthSpin() const { return month_; }
    QSpinBox* DaySpin() const { return day_; }
    QSpinBox* HourSpin() const { return hour_; }
    QSpinBox* MinuteSpin() const { return minute_; }
    QLineEdit* DurationEdit() const { return duration_; }

private:
    void ShowSource();
    void FitDays();

    UiPort& ui_;
    int id_ = 0;
    std::vector<store::RadioFavorite> favorites_;
    QLineEdit* name_ = nullptr;
    kit::ComboBox* action_ = nullptr;
    kit::ComboBox* source_ = nullptr;
    QLineEdit* file_ = nullptr;
    QHBoxLayout* file_row_ = nullptr;
    kit::ComboBox* radio_ = nullptr;
    QSpinBox* year_ = nullptr;
    QSpinBox* month_ = nullptr;
    QSpinBox* day_ = nullptr;
    QSpinBox* hour_ = nullptr;
    QSpinBox* minute_ = nullptr;
    kit::ComboBox* repeat_ = nullptr;
    QLineEdit* duration_ = nullptr;
    kit::ComboBox* stop_ = nullptr;
    QCheckBox* enabled_ = nullptr;
};

}  // namespace lumen::scheduler
