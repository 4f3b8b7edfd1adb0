/*
 * Starts due scheduled events and ends their durations. CheckDueEvents takes the store's due
 * events, stamps each as run, plays its source through a one-entry playlist, then disables it or
 * moves it to its next start. One shared SchedulerState links a start to its later end: it holds
 * the timer port, the stop action of the latest event with a duration, and whether the output was
 * muted. OnScheduleDurationEnd reads that state, so a duration's timer needs SetSchedulerTimers to
 * have been called first.
 */
#include "scheduler/scheduled_events.h"

#include "base/command_ids.h"
#include "base/text_table.h"
#include "base/timer_port.h"
#include "playback/open_media.h"
#include "playback/recording.h"
#include "playback/transport.h"
#include "playlist/playlist.h"
#include "scheduler/next_start.h"
#include "speech/speech_queue.h"
#include "store/database.h"

namespace lumen::scheduler {

namespace {

constexpr int kMinuteMs = 60000;

struct SchedulerState {
    TimerPort* timers = nullptr;
    int stop_action = kStopBoth;
    bool muted = false;
};

// A function-local static, built on first use and shared by every function here.
SchedulerState& State() {
    static SchedulerState state;
    return state;
}

void Speak(const char* key, const std::string& suffix = {}) {
    speech::speak(text::LookUpText(key) + suffix, true);
}

void StartEvent(const store::ScheduledEvent& event) {
    SchedulerState& state = State();
    playlist::ReplacePlaylist({event.source_path});
    if (event.action == kRecording) {
        // The source plays silently while it is recorded.
        playback::SetMuted(true);
        state.muted = true;
    }
    playlist::PlayItem(0, true);
    // ToggleRecording flips the state, so it is only called while nothing records. The deferred
    // callback checks again because the state can change before the open finishes.
    if ((event.action == kRecording || event.action == kBoth) && !playback::IsRecording()) {
        // A radio source opens in the background: there is nothing to record before it plays.
        if (playback::OpenPending())
            playback::AlsoWhenOpened([](bool opened) {
                if (opened && !playback::IsRecording()) playback::ToggleRecording();
            });
        else
            playback::ToggleRecording();
    }
    if (event.duration > 0) {
        // One duration at a time: a later event's replaces an earlier one's.
        state.stop_action = event.stop_action;
        // Minutes to milliseconds: a 90-minute duration gives 5 400 000 ms. With no timer port the
        // stop action is stored but no end is timed.
        if (state.timers != nullptr)
            state.timers->StartTimer(timer::kScheduledEnd, event.duration * kMinuteMs, true);
    }
    Speak("Scheduled event:", " " + event.name);
}

// A once event is disabled rather than deleted. When NextStartAfter gives nullopt, the stored time
// is left as it was.
void Reschedule(const store::ScheduledEvent& event, std::int64_t now) {
    if (event.repeat_type == kOnce) {
        store::SetEventEnabled(event.id, false);
        return;
    }
    if (const auto next = NextStartAfter(event.scheduled_time, event.repeat_type, now))
        store::SetEventTime(event.id, *next);
}

}  // namespace

void SetSchedulerTimers(TimerPort* timers) {
    State().timers = timers;
}

bool SchedulerMuted() {
    return State().muted;
}

// Keeps the timer port, since the port belongs to the window rather than to a run.
void ResetSchedulerState() {
    TimerPort* timers = State().timers;
    State() = {};
    State().timers = timers;
}

void CheckDueEvents() {
    for (const store::ScheduledEvent& event : store::ListDueEvents()) {
        const std::int64_t now = store::DatabaseNow();
        // The run is stamped before the event starts, with the database's time read afresh for
        // each event.
        store::SetEventLastRun(event.id, now);
        // A missing file fails in the opener, which reports it; the event still counts as run.
        StartEvent(event);
        Reschedule(event, now);
    }
}

// The timer is stopped first and the mute is lifted before the stop action runs. The
// stop-recording case speaks only when a recording was actually running.
void OnScheduleDurationEnd() {
    SchedulerState& state = State();
    if (state.timers != nullptr) state.timers->StopTimer(timer::kScheduledEnd);
    if (state.muted) {
        playback::SetMuted(false);
        state.muted = false;
    }
    switch (state.stop_action) {
        case kStopBoth:
            playback::Stop();
            playback::StopRecording();
            Speak("Scheduled event ended");
            break;
        case kStopPlayback:
            playback::Stop();
            Speak("Scheduled playback ended");
            break;
        case kStopRecording:
            if (playback::IsRecording()) {
                playback::StopRecording();
                Speak("Scheduled recording ended");
            }
            break;
        default:
            break;
    }
}

}  // namespace lumen::scheduler
