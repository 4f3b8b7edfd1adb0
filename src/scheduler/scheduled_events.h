// Scheduled playback and recording: the minute check that starts due events, and the end of an
// event's duration. Main thread only (both run from the main window's timers).
#pragma once

#include <cstdint>

namespace lumen {
class TimerPort;
}  // namespace lumen

namespace lumen::scheduler {

enum ScheduledAction : int { kPlayback = 0, kRecording = 1, kBoth = 2 };
enum StopAction : int { kStopBoth = 0, kStopPlayback = 1, kStopRecording = 2 };

// The timers the scheduler (re)starts: 403 for a duration.
void SetSchedulerTimers(TimerPort* timers);

// Timer 402 (every minute): starts every due event, earliest first, and moves each repeating
// one to its next start.
void CheckDueEvents();
// Timer 403: runs the stop action of the last started event with a duration.
void OnScheduleDurationEnd();

// Whether the scheduler muted the output (a recording-only event plays silently).
bool SchedulerMuted();
// Forgets the duration's stop action and the mute flag (a new run, tests).
void ResetSchedulerState();

}  // namespace lumen::scheduler
