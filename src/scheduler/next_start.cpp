/*
 * Works out a repeating event's next start from its previous one. FollowingStart takes one period
 * step. NextStartAfter repeats that step until the result passes now. Weekday rules read each
 * candidate's local weekday, and the monthly rule rebuilds the local date through mktime.
 */
#include "scheduler/next_start.h"

#include <ctime>

namespace lumen::scheduler {

namespace {

constexpr std::int64_t kDay = 86400;
// Bounds the walk to the future: a century of daily steps.
constexpr int kMaxSteps = 40000;

int LocalWeekday(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return -1;
    return local.tm_wday;  // 0 Sunday … 6 Saturday
}

// Adds one to the local month, rolling month 11 over to 0 of the next year. tm_isdst -1 lets
// mktime choose daylight saving for the new date, so the local hour is kept. A failed conversion,
// or a result not later than the input, gives nullopt.
std::optional<std::int64_t> NextMonth(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return std::nullopt;
    if (++local.tm_mon > 11) {
        local.tm_mon = 0;
        ++local.tm_year;
    }
    local.tm_isdst = -1;
    const std::time_t next = std::mktime(&local);
    if (next == static_cast<std::time_t>(-1) || next <= t) return std::nullopt;
    return static_cast<std::int64_t>(next);
}

}  // namespace

std::optional<std::int64_t> FollowingStart(std::int64_t scheduled, int repeat_type) {
    std::int64_t t = scheduled;
    switch (repeat_type) {
        case kDaily:
            return t + kDay;
        case kWeekly:
            return t + 7 * kDay;
        case kWeekdays:
        case kWeekends:
            // A week always holds the day sought; an unreadable date ends the walk too.
            for (int day = 0; day < 7; ++day) {
                // Example, weekdays from a Friday: Saturday and Sunday fail the test and Monday
                // passes, so the result is scheduled + 3 × 86 400.
                t += kDay;
                const int weekday = LocalWeekday(t);
                const bool weekend = weekday == 0 || weekday == 6;
                if (weekday < 0 || weekend == (repeat_type == kWeekends)) break;
            }
            return t;
        case kMonthly:
            return NextMonth(t);
        default:
            return std::nullopt;
    }
}

std::optional<std::int64_t> NextStartAfter(std::int64_t scheduled, int repeat_type,
                                           std::int64_t now) {
    std::optional<std::int64_t> next = FollowingStart(scheduled, repeat_type);
    // Stops at nullopt, at the first start after now, or after kMaxSteps steps; in the last case
    // the start returned can still be at or before now.
    for (int step = 0; next && *next <= now && step < kMaxSteps; ++step)
        next = FollowingStart(*next, repeat_type);
    return next;
}

}  // namespace lumen::scheduler
