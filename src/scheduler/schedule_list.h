// What the Scheduler dialog's list does to the stored events, each with its spoken answer.
// Main thread only.
#pragma once

#include "store/database.h"

namespace lumen::scheduler {

// Switches the event on or off and says "Enabled" or "Disabled"; false (and nothing said) when
// the database refused.
bool ToggleEvent(const store::ScheduledEvent& event);
// Deletes the event and says "Schedule removed"; false (and nothing said) when the database
// refused.
bool RemoveEvent(int id);
// The line to select once line `row` was removed and `count` lines are left: the same place,
// or the last line; -1 when none is left.
int RowAfterRemoval(int row, int count);

}  // namespace lumen::scheduler
