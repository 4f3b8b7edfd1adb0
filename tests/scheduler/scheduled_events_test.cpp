// The minute check and the end of a duration, on a real database with a test clock, real files
// played on the silent device, and timers fired by hand.
#include "scheduler/scheduled_events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/command_ids.h"
#include "base/text_table.h"
#include "base/timer_port.h"
#include "playback/audio_output.h"
#include "playback/media_state.h"
#include "playback/open_media.h"
#include "playback/playback_ports.h"
#include "playback/recording.h"
#include "playback/transport.h"
#include "playlist/playlist.h"
#include "scheduler/event_form.h"
#include "scheduler/live_radio_server.h"
#include "speech/speech_queue.h"
#include "store/database.h"
#include "store/settings_file.h"
#include "support/fake_shell.h"
#include "support/playlist_playback.h"
#include "support/process.h"
#include "support/speech_recorder.h"
#include "support/temp_folder.h"
#include "support/wav_writer.h"

namespace lumen::scheduler {
namespace {
namespace fs = std::filesystem;

// Records which timers the scheduler asks for instead of running them: each test fires the end
// handler itself by calling OnScheduleDurationEnd, then checks the interval and single-shot flag
// that were requested.
class FakeTimers : public TimerPort {
public:
    struct Run {
        int interval_ms;
        bool single_shot;
    };
    // Starting an id that is already running overwrites its entry, so only the last interval per
    // id is kept; the two-events test relies on this.
    void StartTimer(int id, int interval_ms, bool single_shot) override {
        running[id] = {interval_ms, single_shot};
    }
    // Stopping an id that is not running is a no-op, as map erase of a missing key does nothing.
    void StopTimer(int id) override { running.erase(id); }
    bool IsTimerActive(int id) const override { return running.contains(id); }
    std::map<int, Run> running;
};

// 2026-03-02 07:00 in the zone the test sets (Europe/Paris, UTC+1 in winter).
constexpr std::int64_t kMonday7 = 1772431200;
// Seconds in a day; the expected next start times add whole days to kMonday7.
constexpr std::int64_t kDay = 86400;

class ScheduledEventsTest : public ::testing::Test {
protected:
    // The zone is set and tzset called before anything reads local time. The database clock reads
    // the fixture's now at each call, so a test moves time by assigning now. Each file written
    // here is a 3-second, 44.1 kHz, 2-channel sine.
    void SetUp() override {
        setenv("TZ", "Europe/Paris", 1);
        tzset();
        text::BuildTextTables();
        text::SetLanguage("en");
        // Settings go back to defaults so nothing carries over between tests; the template
        // "scheduled" is why the recording test expects rec/scheduled.wav.
        store::AppSettings() = store::Settings{};
        store::AppSettings().recording_path = (folder / "rec").string();
        store::AppSettings().recording_template = "scheduled";
        playlist::ResetPlaylist();
        lumen::testing::ConnectPlaylistToPlayback();
        playback::ResetMediaState();
        playback::Ports().ui = &ui;
        // The empty callback means nothing wakes a loop on new speech; Spoken drains the queue by
        // hand.
        speech::InitSpeechQueue([] {}, &speech);
        ASSERT_TRUE(playback::StartOutput());
        ASSERT_TRUE(store::OpenDatabase(folder / "lumen.db"));
        // The lambda captures this, which is why TearDown clears the clock before the fixture is
        // destroyed.
        store::SetDatabaseClock([this] { return now; });
        SetSchedulerTimers(&timers);
        ResetSchedulerState();
        for (const char* name : {"a.wav", "b.wav"})
            lumen::testing::WriteSineWav(folder / name, 3.0, 44100, 2);
    }
    // Undoes SetUp roughly in reverse. Recording and mute are cleared first, since a failed test
    // can leave either on, and the timer port is cleared before the FakeTimers it points to goes
    // away.
    void TearDown() override {
        playback::StopRecording();
        playback::SetMuted(false);
        ResetSchedulerState();
        SetSchedulerTimers(nullptr);
        store::SetDatabaseClock(nullptr);
        store::CloseDatabase();
        playback::StopOutput();
        speech::ShutdownSpeechQueue();
        playback::Ports() = {};
        playlist::SetPlaylistHooks({});
        playlist::ResetPlaylist();
        // Unsetting TZ and calling tzset again lets later tests see the process's own zone.
        unsetenv("TZ");
        tzset();
    }
    // Sources are named relative to the temp folder. Duration is in minutes: the tests pair
    // duration 10 with a timer interval of 10 * 60000 ms. Returns the id AddScheduledEvent gives.
    int Add(const std::string& name, const char* file, int action, std::int64_t when, int repeat,
            int duration = 0, int stop_action = 0) {
        store::ScheduledEvent event;
        event.name = name;
        event.action = action;
        event.source_path = (folder / file).string();
        event.scheduled_time = when;
        event.repeat_type = repeat;
        event.duration = duration;
        event.stop_action = stop_action;
        return store::AddScheduledEvent(event);
    }
    // A linear search of the listed events. A missing id records a failure but returns a default
    // event, so the expectations that follow fail instead of crashing.
    store::ScheduledEvent Event(int id) {
        for (const store::ScheduledEvent& event : store::ListScheduledEvents())
            if (event.id == id) return event;
        ADD_FAILURE() << "no event " << id;
        return {};
    }
    // Everything said since the last call, joined.
    std::string Spoken() {
        // Clearing first means only speech queued since the last call is returned. Each item is
        // followed by "|", so "a" and "b" give "a|b|" and silence gives "".
        speech.said.clear();
        speech::DrainSpeechQueue();
        std::string all;
        for (const std::string& s : speech.said) all += s + "|";
        return all;
    }
    // Empty unless the playlist holds exactly one entry, which is what a scheduled start leaves.
    std::string PlayingEntry() {
        return playlist::PlaylistSize() == 1 ? playlist::CurrentEntry() : "";
    }

    lumen::testing::TempFolder folder;
    lumen::testing::FakeUi ui;
    lumen::testing::SpeechRecorder speech;
    FakeTimers timers;
    // 30 seconds into the minute of kMonday7, so events at kMonday7 and kMonday7 + 20 both fall in
    // the current minute.
    std::int64_t now = kMonday7 + 30;
};

TEST_F(ScheduledEventsTest, TheMinuteCheckStartsDueEventsAndMovesThemOn) {
    struct Case {
        const char* name;
        int repeat;
        std::int64_t scheduled;
        bool enabled_after;
        std::int64_t scheduled_after;
    };
    // Weekdays from Friday: scheduled three days before the Monday, due now, next on the Tuesday
    // at kMonday7 + kDay. A once event stays at its time but is disabled and shown with an "[Off]
    // " prefix.
    const Case cases[] = {
        {"daily", 1, kMonday7, true, kMonday7 + kDay},
        {"weekly", 2, kMonday7, true, kMonday7 + 7 * kDay},
        {"weekdays from Friday", 3, kMonday7 - 3 * kDay, true, kMonday7 + kDay},
        {"once", 0, kMonday7, false, kMonday7},
        // Off for three days: the next start is the first one after now, not one in the past.
        {"daily, program off", 1, kMonday7 - 3 * kDay, true, kMonday7 + kDay},
    };
    // Each case gets a fresh database file, so earlier cases' events cannot fire again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store::CloseDatabase();
        ASSERT_TRUE(store::OpenDatabase(folder / (std::string(c.name) + ".db")));
        const int id = Add(c.name, "a.wav", kPlayback, c.scheduled, c.repeat);
        // Drops whatever speech was queued before the check.
        Spoken();
        CheckDueEvents();
        EXPECT_EQ(PlayingEntry(), (folder / "a.wav").string());
        EXPECT_NE(playback::Media().output_stream, 0u);
        EXPECT_NE(Spoken().find("Scheduled event: " + std::string(c.name)), std::string::npos);
        const store::ScheduledEvent after = Event(id);
        // last_run holds the clock's value, not the scheduled time.
        EXPECT_EQ(after.last_run, now);
        EXPECT_EQ(after.enabled, c.enabled_after);
        EXPECT_EQ(after.scheduled_time, c.scheduled_after);
        if (!c.enabled_after) EXPECT_EQ(after.display_text.rfind("[Off] ", 0), 0u);
        EXPECT_FALSE(playback::IsRecording());
        // Without a duration no end timer is started.
        EXPECT_FALSE(timers.IsTimerActive(timer::kScheduledEnd));

        // Within the same minute nothing starts again.
        playback::Stop();
        // Stopping and clearing the playlist makes any second start visible to PlayingEntry.
        playlist::ResetPlaylist();
        CheckDueEvents();
        EXPECT_EQ(PlayingEntry(), "");
        EXPECT_EQ(Spoken(), "");
    }
}

TEST_F(ScheduledEventsTest, TwoEventsInOneMinuteStartInTimeOrder) {
    // Added first but due later than "first", so start order comes from scheduled time, not from
    // insertion.
    Add("second", "b.wav", kPlayback, kMonday7 + 20, 0, 10, 1);
    Add("first", "a.wav", kPlayback, kMonday7, 0, 5, 0);
    CheckDueEvents();
    const std::string said = Spoken();
    const size_t first = said.find("Scheduled event: first");
    const size_t second = said.find("Scheduled event: second");
    ASSERT_NE(first, std::string::npos) << said;
    ASSERT_NE(second, std::string::npos) << said;
    EXPECT_LT(first, second);
    // The second replaced the first's playlist, and its duration the first's.
    EXPECT_EQ(PlayingEntry(), (folder / "b.wav").string());
    ASSERT_TRUE(timers.IsTimerActive(timer::kScheduledEnd));
    // 10 minutes is 600000 ms; the first event's 5-minute request on the same id was overwritten.
    EXPECT_EQ(timers.running[timer::kScheduledEnd].interval_ms, 10 * 60000);
    EXPECT_TRUE(timers.running[timer::kScheduledEnd].single_shot);
    // The second event's stop action 1 gives the "Scheduled playback ended" announcement.
    OnScheduleDurationEnd();
    EXPECT_NE(Spoken().find("Scheduled playback ended"), std::string::npos);
}

TEST_F(ScheduledEventsTest, ARecordingOnlyEventPlaysMutedAndItsEndStopsBothAndUnmutes) {
    Add("night show", "a.wav", kRecording, kMonday7, 1, 30, kStopBoth);
    CheckDueEvents();
    // SchedulerMuted records that the scheduler set the mute, which is what lets the end unmute.
    EXPECT_TRUE(playback::Muted());
    EXPECT_TRUE(SchedulerMuted());
    EXPECT_TRUE(playback::IsRecording());
    EXPECT_NE(playback::Media().output_stream, 0u);
    const std::string said = Spoken();
    EXPECT_EQ(said.find("Muted"), std::string::npos) << said;  // set without a word
    EXPECT_NE(said.find("Scheduled event: night show"), std::string::npos) << said;
    ASSERT_TRUE(timers.IsTimerActive(timer::kScheduledEnd));
    // 30 minutes is 1800000 ms.
    EXPECT_EQ(timers.running[timer::kScheduledEnd].interval_ms, 30 * 60000);

    OnScheduleDurationEnd();
    EXPECT_FALSE(timers.IsTimerActive(timer::kScheduledEnd));
    EXPECT_FALSE(playback::Muted());
    EXPECT_FALSE(SchedulerMuted());
    EXPECT_FALSE(playback::IsRecording());
    EXPECT_NE(Spoken().find("Scheduled event ended"), std::string::npos);
    // The file name comes from recording_template under the rec folder set in SetUp.
    EXPECT_TRUE(fs::exists(folder / "rec" / "scheduled.wav"));
}

TEST_F(ScheduledEventsTest, StopActionsAtTheEndOfADuration) {
    struct Case {
        int action;
        int stop_action;
        bool recording_after;
        const char* said;
    };
    const Case cases[] = {
        {kBoth, kStopBoth, false, "Scheduled event ended"},
        {kBoth, kStopPlayback, true, "Scheduled playback ended"},
        {kBoth, kStopRecording, false, "Scheduled recording ended"},
        {kPlayback, kStopRecording, false, ""},  // nothing recording: nothing done
    };
    // Numbers the cases for the trace and for each case's database file name.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        store::CloseDatabase();
        ASSERT_TRUE(store::OpenDatabase(folder / ("stop" + std::to_string(n++) + ".db")));
        Add("event", "a.wav", c.action, kMonday7, 0, 1, c.stop_action);
        CheckDueEvents();
        // Recording starts only for kBoth; no event here mutes.
        EXPECT_EQ(playback::IsRecording(), c.action == kBoth);
        EXPECT_FALSE(playback::Muted());
        // Drops the start announcements, so the later Spoken holds only what the end said.
        Spoken();
        OnScheduleDurationEnd();
        EXPECT_EQ(playback::IsRecording(), c.recording_after);
        const std::string said = Spoken();
        if (*c.said != '\0')
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        else
            EXPECT_EQ(said, "");
        // Stops any recording left running and removes its files, so the next case starts with
        // none.
        playback::StopRecording();
        fs::remove_all(folder / "rec");
    }
}

TEST_F(ScheduledEventsTest, AMissingFileStillCountsAsRunAndIsRescheduled) {
    const int id = Add("gone", "missing.wav", kPlayback, kMonday7, 1);
    CheckDueEvents();
    const store::ScheduledEvent after = Event(id);
    EXPECT_EQ(after.last_run, now);
    EXPECT_EQ(after.scheduled_time, kMonday7 + kDay);
    EXPECT_FALSE(ui.messages.empty());  // the opener reported it
}

// The radio source is a favourite whose URL points at a local server streaming the fixture file.
TEST_F(ScheduledEventsTest, ARadioFavouriteIsPlayedAndRecordedFromItsUrl) {
    lumen::testing::LiveRadioServer radio(
        lumen::testing::ReadFile(fs::path(LUMEN_SCHEDULER_FIXTURE_DIR) / "live.mp3"));
    const int station = store::AddFavorite("Local FM", radio.Url());
    // The form starts an hour before kMonday7; duration is entered as text, "15".
    EventForm form = NewEventForm(kMonday7 - 3600, "", store::ListFavorites());
    form.name = "Local news";
    form.source_type = kSourceRadio;
    form.action = kBoth;
    form.duration = "15";
    form.stop_action = kStopRecording;
    ASSERT_TRUE(SaveEventForm(form).saved);
    // The saved event refers to the station by id, not by a path.
    ASSERT_EQ(store::ListScheduledEvents().at(0).radio_station_id, station);

    now = kMonday7 - 60;  // not yet due
    CheckDueEvents();
    EXPECT_EQ(PlayingEntry(), "");
    now = kMonday7 + 10;
    // The stream opens in the background; here no main loop takes it, so the test does.
    auto ready = std::make_shared<std::atomic<bool>>(false);
    // The callback can run on the opener's thread, hence an atomic flag; the shared_ptr keeps the
    // flag alive even if the callback outlives this test.
    playback::Ports().url_opened = [ready] { ready->store(true); };
    CheckDueEvents();
    // The check only starts the open; recording waits until the open completes.
    ASSERT_TRUE(playback::OpenPending());
    EXPECT_FALSE(playback::IsRecording()) << "nothing to record yet";
    ASSERT_TRUE(lumen::testing::WaitFor([&] { return ready->load(); }));
    // Does what the main loop would once the stream is open; playback and recording start here.
    playback::FinishPendingOpen();
    EXPECT_EQ(PlayingEntry(), radio.Url());
    EXPECT_NE(playback::Media().output_stream, 0u);
    EXPECT_TRUE(playback::IsRecording());
    EXPECT_NE(Spoken().find("Scheduled event: Local news"), std::string::npos);
    OnScheduleDurationEnd();
    EXPECT_FALSE(playback::IsRecording());
    EXPECT_NE(Spoken().find("Scheduled recording ended"), std::string::npos);
    EXPECT_FALSE(store::ListScheduledEvents().at(0).enabled) << "a once event";
}

}  // namespace
}  // namespace lumen::scheduler
