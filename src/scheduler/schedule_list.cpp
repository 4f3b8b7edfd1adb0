/*
 * Applies the Scheduler list's toggle and delete to the database, speaking the result only once
 * the store accepted the change, and picks the row to select after a removal.
 */
#include "scheduler/schedule_list.h"

#include <algorithm>

#include "base/text_table.h"
#include "speech/speech_queue.h"

namespace lumen::scheduler {

bool ToggleEvent(const store::ScheduledEvent& event) {
    const bool enabled = !event.enabled;
    if (!store::SetEventEnabled(event.id, enabled)) return false;
    speech::speak(text::LookUpText(enabled ? "Enabled" : "Disabled"), true);
    return true;
}

bool RemoveEvent(int id) {
    if (!store::DeleteScheduledEvent(id)) return false;
    speech::speak(text::LookUpText("Schedule removed"), true);
    return true;
}

int RowAfterRemoval(int row, int count) {
    if (count <= 0) return -1;
    // Example: row 4 removed with 4 rows left gives 3; row 2 with 4 left stays 2.
    return std::clamp(row, 0, count - 1);
}

}  // namespace lumen::scheduler
