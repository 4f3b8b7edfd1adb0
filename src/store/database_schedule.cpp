// Scheduled playback and recording events.
#include <ctime>

#include "store/database.h"
#include "store/database_statement.h"

namespace lumen::store {

namespace {

// The column order must match the field order in ReadEvent; the trailing space lets a WHERE or
// ORDER BY clause be appended directly.
constexpr const char* kSelectColumns =
    "SELECT id, name, action, source_type, source_path, radio_station_id, scheduled_time, "
    "repeat_type, enabled, last_run, duration, stop_action FROM scheduled_events ";

// ReadColumns reads each column by its field's type: enabled as a bool (any non-zero value is
// true), scheduled_time and last_run as 64-bit integers.
ScheduledEvent ReadEvent(const db::Statement& row) {
    ScheduledEvent e;
    row.ReadColumns(e.id, e.name, e.action, e.source_type, e.source_path, e.radio_station_id,
                    e.scheduled_time, e.repeat_type, e.enabled, e.last_run, e.duration,
                    e.stop_action);
    return e;
}

const char* ActionWord(int action) {
    switch (action) {
        case 0:
            return "Play";
        case 1:
            return "Record";
        case 2:
            return "Play+Record";
        default:
            return "Unknown";
    }
}

const char* RepeatWord(int repeat_type) {
    static constexpr const char* kWords[] = {"Once",     "Daily",    "Weekly",
                                             "Weekdays", "Weekends", "Monthly"};
    // Checked before indexing the six words: 6 or -1 give "Unknown".
    if (repeat_type < 0 || repeat_type > 5) return "Unknown";
    return kWords[repeat_type];
}

}  // namespace

int AddScheduledEvent(const ScheduledEvent& event) {
    // last_run is written as 0 so the new event counts as never run; enabled is stored as 1 or 0.
    return db::InsertRow(
        "INSERT INTO scheduled_events (name, action, source_type, source_path, radio_station_id, "
        "scheduled_time, repeat_type, enabled, last_run, duration, stop_action) VALUES (?, ?, ?, "
        "?, ?, ?, ?, ?, 0, ?, ?);",
        event.name, event.action, event.source_type, event.source_path, event.radio_station_id,
        event.scheduled_time, event.repeat_type, event.enabled ? 1 : 0, event.duration,
        event.stop_action);
}

bool UpdateScheduledEvent(const ScheduledEvent& event) {
    // The id is only used in WHERE, and last_run is left as it was.
    return db::RunToDone(
        "UPDATE scheduled_events SET name = ?, action = ?, source_type = ?, source_path = ?, "
        "radio_station_id = ?, scheduled_time = ?, repeat_type = ?, enabled = ?, duration = ?, "
        "stop_action = ? WHERE id = ?;",
        event.name, event.action, event.source_type, event.source_path, event.radio_station_id,
        event.scheduled_time, event.repeat_type, event.enabled ? 1 : 0, event.duration,
        event.stop_action, event.id);
}

bool DeleteScheduledEvent(int id) {
    return db::RunToDone("DELETE FROM scheduled_events WHERE id = ?;", id);
}

bool SetEventEnabled(int id, bool enabled) {
    return db::RunToDone("UPDATE scheduled_events SET enabled = ? WHERE id = ?;", enabled ? 1 : 0,
                         id);
}

// After a run, last_run at or past scheduled_time keeps the event out of ListDueEvents.
bool SetEventLastRun(int id, std::int64_t time) {
    return db::RunToDone("UPDATE scheduled_events SET last_run = ? WHERE id = ?;", time, id);
}

// Moving the time past last_run makes the event due again: time 1000 run at 1005 gives last_run
// 1005; SetEventTime to 87400 makes it due once now reaches 87400.
bool SetEventTime(int id, std::int64_t time) {
    return db::RunToDone("UPDATE scheduled_events SET scheduled_time = ? WHERE id = ?;", time, id);
}

std::vector<ScheduledEvent> ListScheduledEvents() {
    const std::string sql = std::string(kSelectColumns) + "ORDER BY scheduled_time ASC;";
    return db::ListRows(sql.c_str(), [](const db::Statement& row) {
        ScheduledEvent event = ReadEvent(row);
        event.display_text = ScheduledEventDisplayText(event);
        return event;
    });
}

std::vector<ScheduledEvent> ListDueEvents() {
    // Example: with now 2000, an enabled event at 1500 and last_run 0 is due; once last_run is
    // 1500 or later it is not.
    const std::string sql = std::string(kSelectColumns) +
                            "WHERE enabled = 1 AND scheduled_time <= ? AND last_run < "
                            "scheduled_time ORDER BY scheduled_time ASC;";
    // ReadEvent is passed directly so no display text is built, and DatabaseNow() is bound as the
    // one parameter.
    return db::ListRows(sql.c_str(), ReadEvent, DatabaseNow());
}

std::string ScheduledEventDisplayText(const ScheduledEvent& event) {
    // Stays empty when localtime_r fails, so the text then shows nothing after the "@".
    char when[64] = "";
    const std::time_t time = static_cast<std::time_t>(event.scheduled_time);
    std::tm local{};
    // localtime_r gives the local time of the machine; 64 bytes hold "YYYY-MM-DD HH:MM" with
    // plenty to spare.
    if (localtime_r(&time, &local) != nullptr)
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
    std::string text = event.enabled ? "[On] " : "[Off] ";
    text += event.name;
    text += " - ";
    text += ActionWord(event.action);
    text += " @ ";
    text += when;
    text += " (";
    text += RepeatWord(event.repeat_type);
    text += ")";
    return text;
}

}  // namespace lumen::store
