/*
 * Converts between stored scheduled events and an editable form, and validates and saves that
 * form. Times move between epoch seconds and local broken-down minutes through localtime_r and
 * mktime, so seconds are dropped and the local time zone and daylight saving apply. NewEventForm
 * starts a form one hour ahead, FormOfEvent copies a stored event, and SaveEventForm checks the
 * name and source, rebuilds the event and adds or updates it in the store.
 */
#include "scheduler/event_form.h"

#include <algorithm>
#include <climits>
#include <ctime>

namespace lumen::scheduler {

namespace {

constexpr std::int64_t kHour = 3600;

bool IsLeapYear(int year) {
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

const store::RadioFavorite* FindFavorite(const std::vector<store::RadioFavorite>& favorites,
                                         int id) {
    for (const store::RadioFavorite& favorite : favorites)
        if (favorite.id == id) return &favorite;
    return nullptr;
}

}  // namespace

LocalMinute ToLocalMinute(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    // A conversion failure yields a default-initialised LocalMinute.
    if (localtime_r(&t, &local) == nullptr) return {};
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

std::int64_t FromLocalMinute(const LocalMinute& local) {
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    // -1 lets mktime decide whether daylight saving applies; mktime also normalises out-of-range
    // fields, so 32 January becomes 1 February.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An out-of-range month gives 31 rather than failing.
    if (month < 1 || month > 12) return 31;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

EventForm NewEventForm(std::int64_t now, const std::string& current_entry,
                       const std::vector<store::RadioFavorite>& favorites) {
    EventForm form;
    // The new event starts one hour from now, with seconds dropped by ToLocalMinute.
    form.when = ToLocalMinute(now + kHour);
    form.file = current_entry;
    if (!favorites.empty()) form.station_id = favorites.front().id;
    return form;
}

EventForm FormOfEvent(const store::ScheduledEvent& event,
                      const std::vector<store::RadioFavorite>& favorites) {
    EventForm form;
    form.id = event.id;
    form.name = event.name;
    form.action = event.action;
    form.source_type = event.source_type;
    form.repeat_type = event.repeat_type;
    form.enabled = event.enabled;
    // A negative stored duration is shown as "0".
    form.duration = std::to_string(std::max(event.duration, 0));
    form.stop_action = event.stop_action;
    form.when = ToLocalMinute(event.scheduled_time);
    if (event.source_type == kSourceRadio) {
        // A station that is no longer a favourite is replaced by the first favourite; with no
        // favourites station_id keeps its default.
        if (FindFavorite(favorites, event.radio_station_id) != nullptr)
            form.station_id = event.radio_station_id;
        else if (!favorites.empty())
            form.station_id = favorites.front().id;
    } else {
        form.file = event.source_path;
    }
    return form;
}

int DurationMinutes(const std::string& digits) {
    long long value = 0;
    bool negative = false;
    size_t i = 0;
    // Accepts one optional sign, then reads digits up to the first non-digit, capping at INT_MAX:
    // "90min" gives 90, "-5" gives 0, "" gives 0 and "99999999999" gives INT_MAX.
    if (i < digits.size() && (digits[i] == '-' || digits[i] == '+')) negative = digits[i++] == '-';
    for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (digits[i] - '0'), INT_MAX);
    return negative ? 0 : static_cast<int>(value);
}

SaveOutcome SaveEventForm(const EventForm& form) {
    const bool editing = form.id != 0;
    auto refuse = [](const char* message, FormField focus) {
        // Refusals always carry the title "Add Schedule", in edit mode too, along with the field
        // to focus.
        return SaveOutcome{false, "Add Schedule", message, true, focus};
    };
    store::ScheduledEvent event;
    event.id = form.id;
    event.name = form.name;
    if (event.name.empty()) return refuse("Please enter a name.", FormField::kName);
    // Any source type other than radio is saved as a file source.
    event.source_type = form.source_type == kSourceRadio ? kSourceRadio : kSourceFile;
    if (event.source_type == kSourceRadio) {
        // Favourites are re-read at save time, so a station removed since the form opened is
        // refused.
        const std::vector<store::RadioFavorite> favorites = store::ListFavorites();
        const store::RadioFavorite* station = FindFavorite(favorites, form.station_id);
        if (form.station_id == 0 || station == nullptr)
            return refuse("Please select a radio station.", FormField::kRadio);
        // A radio event stores both the favourite's URL and its id.
        event.source_path = station->url;
        event.radio_station_id = station->id;
    } else {
        if (form.file.empty()) return refuse("Please select a file.", FormField::kFile);
        event.source_path = form.file;
        event.radio_station_id = 0;
    }
    event.action = form.action;
    event.scheduled_time = FromLocalMinute(form.when);
    event.repeat_type = form.repeat_type;
    event.enabled = form.enabled;
    event.duration = DurationMinutes(form.duration);
    event.stop_action = form.stop_action;
    const bool stored =
        editing ? store::UpdateScheduledEvent(event) : store::AddScheduledEvent(event) >= 0;
    if (stored) return {true};
    return {false, editing ? "Edit Schedule" : "Add Schedule",
            editing ? "Failed to update scheduled event." : "Failed to add scheduled event.", false,
            FormField::kNone};
}

}  // namespace lumen::scheduler
