// The Scheduler dialog (Ctrl+S): the scheduled events by start time. Enter or a double click
// switches the current event on or off, Delete removes it, Add and Edit open the event dialog.
#pragma once

#include <functional>
#include <vector>

#include "store/database.h"
#include "ui/kit/dialog.h"

namespace lumen {
class UiPort;
}

namespace lumen::kit {
class ListBox;
}

namespace lumen::scheduler {

class SchedulerDialog : public kit::Dialog {
    Q_OBJECT
public:
    SchedulerDialog(UiPort& ui, QWidget* parent = nullptr);
    kit::ListBox* List() const { return list_; }

    // Runs the event dialog for `event` (nullptr adds one); true once it stored the event.
    // Tests replace the dialog.
    using EditEvent = std::function<bool(const store::ScheduledEvent* event)>;
    void SetEditEvent(EditEvent edit) { edit_ = std::move(edit); }

    void AddEvent();
    void EditSelected();
    void Toggle(int row);
    void RemoveAt(int row);

private:
    std::vector<std::string> Lines() const;
    void Fill(int current);
    bool RunEventDialog(const store::ScheduledEvent* event);

    UiPort& ui_;
    kit::ListBox* list_ = nullptr;
    std::vector<store::ScheduledEvent> events_;
    EditEvent edit_;
};

// The command (Ctrl+S): the Scheduler dialog, modal over `parent`.
void ShowScheduler(QWidget* parent, UiPort& ui);

}  // namespace lumen::scheduler
