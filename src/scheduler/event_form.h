// The add/edit form of a scheduled event, apart from its widgets: what it starts with, how it
// is checked and stored, and the local date and time its pickers show. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/database.h"

namespace lumen::scheduler {

enum SourceType : int { kSourceFile = 0, kSourceRadio = 1 };

// A local calendar date and time to the minute, as the pickers show it.
struct LocalMinute {
    int year = 1970;
    int month = 1;  // 1 … 12
    int day = 1;    // 1 … 31
    int hour = 0;
    int minute = 0;
};

// `time` (seconds since 1970 UTC) on the local calendar, seconds dropped.
LocalMinute ToLocalMinute(std::int64_t time);
// The local date and time, seconds 0, with daylight saving decided by the system.
std::int64_t FromLocalMinute(const LocalMinute& local);
// Days of `month` (1 … 12) in `year`.
int DaysInMonth(int year, int month);

// Limits of the fields, in UTF-16 units as the edits count them.
inline constexpr int kMaxNameLength = 255;
inline constexpr int kMaxFileLength = 259;

struct EventForm {
    int id = 0;  // 0 when adding
    std::string name;
    int action = 0;  // ScheduledAction
    int source_type = kSourceFile;
    std::string file;
    int station_id = 0;  // the selected favourite, 0 when none is selected
    LocalMinute when;
    int repeat_type = 0;
    std::string duration = "0";  // the field's digits
    int stop_action = 0;
    bool enabled = true;
};

// A new event: an hour from now, the current playlist entry (may be empty) as the file, the
// first favourite (if any) as the station.
EventForm NewEventForm(std::int64_t now, const std::string& current_entry,
                       const std::vector<store::RadioFavorite>& favorites);
// The form of a stored event. A station that is no longer a favourite gives way to the first
// favourite.
EventForm FormOfEvent(const store::ScheduledEvent& event,
                      const std::vector<store::RadioFavorite>& favorites);

// The field a refused form sends the focus back to.
enum class FormField { kNone, kName, kRadio, kFile };

struct SaveOutcome {
    bool saved = false;
    // When not saved: the message box's title and text (text table keys) and whether it is a
    // warning (else an error), and the field to focus.
    const char* title = nullptr;
    const char* message = nullptr;
    bool warning = true;
    FormField focus = FormField::kNone;
};

// The duration's minutes: the digits read as a number, nothing or a negative number 0.
int DurationMinutes(const std::string& digits);

// Checks the form in the order the user meets the fields and stores it (adds when `form.id` is
// 0, else rewrites that event). A radio source takes the favourite's URL afresh from the
// database.
SaveOutcome SaveEventForm(const EventForm& form);

}  // namespace lumen::scheduler
