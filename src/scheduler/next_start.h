// When a repeating scheduled event starts next: one period after its previous start, with the
// day rules read on the local calendar.
#pragma once

#include <cstdint>
#include <optional>

namespace lumen::scheduler {

enum RepeatType : int {
    kOnce = 0,
    kDaily = 1,
    kWeekly = 2,
    kWeekdays = 3,
    kWeekends = 4,
    kMonthly = 5,
};

// The start one period after `scheduled` (seconds since 1970 UTC); nullopt for a once event
// or an unknown repeat type. Daily and weekly add whole days of 86 400 s (so a daylight-saving
// change moves the local hour); monthly adds one calendar month and lets the C library move a
// day the month lacks into the next one (31 January becomes 3 March, 2 March in a leap year).
std::optional<std::int64_t> FollowingStart(std::int64_t scheduled, int repeat_type);

// The first start by the same rule that is later than `now`. When the program was off for more
// than one period, one step would leave the event due-but-already-run for ever; stepping on
// until the future makes it fire again at its next regular time.
std::optional<std::int64_t> NextStartAfter(std::int64_t scheduled, int repeat_type,
                                           std::int64_t now);

}  // namespace lumen::scheduler
