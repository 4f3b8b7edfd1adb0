/*
 * Lists the stored scheduled events and changes them. Every change goes to the store first, then
 * the list is reloaded from it, so events_ and the list rows share indices. Add and Edit go
 * through edit_, which the constructor points at RunEventDialog and SetEditEvent can replace.
 * Enter toggles the activated event and Delete removes the current one. After each reload,
 * RowAfterRemoval picks the row to select from the wanted row and the new count.
 */
#include "ui/scheduler/scheduler_dialog.h"

#include <ctime>

#include "base/text_table.h"
#include "base/ui_port.h"
#include "playlist/playlist.h"
#include "scheduler/event_form.h"
#include "scheduler/schedule_list.h"
#include "speech/speech_queue.h"
#include "ui/kit/list_box.h"
#include "ui/kit/qt_text.h"
#include "ui/scheduler/scheduled_event_dialog.h"

namespace lumen::scheduler {

using kit::Tr;

namespace {

void Say(const char* key) {
    speech::speak(text::LookUpText(key), true);
}

}  // namespace

SchedulerDialog::SchedulerDialog(UiPort& ui, QWidget* parent)
    : kit::Dialog(parent, "schedulerDialog", Tr("Scheduler")), ui_(ui) {
    setMinimumSize(300, 200);
    resize(520, 320);
    setSizeGripEnabled(true);

    AddHint(Tr("Scheduled events (Enter = toggle, Delete = remove, Escape = close):"));
    list_ = AddList("scheduleList", windowTitle());
    AddButton("addButton", Tr("&Add..."), [this] { AddEvent(); });
    AddButton("editButton", Tr("&Edit..."), [this] { EditSelected(); });
    AddButtonSpace();
    AddCloseButton();

    list_->OnActivate([this](int row) { Toggle(row); });
    list_->OnKey(Qt::Key_Delete, Qt::NoModifier, [this] {
        RemoveAt(list_->currentRow());
        return true;
    });
    // This is the default editor, and it opens the real event dialog. SetEditEvent replaces it.
    edit_ = [this](const store::ScheduledEvent* event) { return RunEventDialog(event); };
    Fill(0);
    SetFirstFocus(list_);
}

std::vector<std::string> SchedulerDialog::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(events_.size());
    for (const store::ScheduledEvent& event : events_) lines.push_back(event.display_text);
    return lines;
}

void SchedulerDialog::Fill(int current) {
    events_ = store::ListScheduledEvents();
    list_->SetLines(Lines());
    // The wanted row and the new event count both go to RowAfterRemoval, because the reloaded list
    // may be shorter than before.
    list_->SetCurrent(RowAfterRemoval(current, static_cast<int>(events_.size())));
}

bool SchedulerDialog::RunEventDialog(const store::ScheduledEvent* event) {
    const std::vector<store::RadioFavorite> favorites = store::ListFavorites();
    // With an empty playlist the current entry is not requested, and an empty string is passed on.
    const std::string current = playlist::PlaylistSize() > 0 ? playlist::CurrentEntry() : "";
    // An edit starts from the stored event, and a new event starts from the current time.
    const EventForm form = event != nullptr ? FormOfEvent(*event, favorites)
                                            : NewEventForm(std::time(nullptr), current, favorites);
    ScheduledEventDialog dialog(ui_, form, favorites, this);
    return dialog.exec() == QDialog::Accepted;
}

void SchedulerDialog::AddEvent() {
    if (!edit_(nullptr)) return;
    // Keeps the row that was current before the add, because the new event's place in the reloaded
    // order is not known here.
    Fill(list_->currentRow());
    Say("Schedule added");
}

void SchedulerDialog::EditSelected() {
    const std::vector<int> selected = list_->SelectedRows();
    // Only the first selected row is edited. With no selection, row is -1 and the check below
    // rejects it.
    const int row = selected.empty() ? -1 : selected.front();
    if (row < 0 || row >= static_cast<int>(events_.size())) {
        Say("No schedule selected");
        return;
    }
    // The event is copied, so the pointer handed to edit_ does not point into events_.
    const store::ScheduledEvent event = events_[static_cast<size_t>(row)];
    if (!edit_(&event)) return;
    Fill(row);
    Say("Schedule updated");
}

void SchedulerDialog::Toggle(int row) {
    if (row < 0 || row >= static_cast<int>(events_.size())) return;
    // When ToggleEvent reports failure, nothing is reloaded.
    if (!ToggleEvent(events_[static_cast<size_t>(row)])) return;
    Fill(row);
}

void SchedulerDialog::RemoveAt(int row) {
    if (row < 0 || row >= static_cast<int>(events_.size())) return;
    if (!RemoveEvent(events_[static_cast<size_t>(row)].id)) return;
    // Reloads without Fill so the list can use its removal display. The row to select comes from
    // the removed row and the new count.
    events_ = store::ListScheduledEvents();
    list_->ShowLinesAfterRemoval(Lines(), RowAfterRemoval(row, static_cast<int>(events_.size())));
}

void ShowScheduler(QWidget* parent, UiPort& ui) {
    SchedulerDialog dialog(ui, parent);
    // The result is ignored, because every change is stored before the dialog closes.
    dialog.exec();
}

}  // namespace lumen::scheduler
