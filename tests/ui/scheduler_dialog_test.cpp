// The Scheduler dialog and the event dialog, driven by keys on the offscreen platform, with a
// real database; and an event added through the dialog that starts playing a file when the
// test clock reaches it.
#include "ui/scheduler/scheduler_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/text_table.h"
#include "playback/audio_output.h"
#include "playback/media_state.h"
#include "playback/open_media.h"
#include "playback/playback_ports.h"
#include "playback/transport.h"
#include "playlist/playlist.h"
#include "scheduler/event_form.h"
#include "scheduler/scheduled_events.h"
#include "speech/speech_queue.h"
#include "store/database.h"
#include "support/fake_shell.h"
#include "support/playlist_playback.h"
#include "support/speech_recorder.h"
#include "support/temp_folder.h"
#include "support/wav_writer.h"
#include "ui/kit/combo_box.h"
#include "ui/kit/list_box.h"
#include "ui/qt_test_app.h"
#include "ui/scheduler/scheduled_event_dialog.h"

namespace lumen::scheduler {
namespace {

// 2026-03-02 07:00 in Europe/Paris (UTC+1 in winter).
constexpr std::int64_t kMonday7 = 1772431200;
// Seconds in one day, used to put an event on the next day.
constexpr std::int64_t kDay = 86400;

class SchedulerDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lumen::testing::EnsureQApplication(); }
    // TZ is set and tzset called before anything formats a time, so the expected display strings
    // do not depend on the machine's zone. Speech goes through the queue to the recorder, and each
    // test gets a fresh database file in its own temporary folder.
    void SetUp() override {
        setenv("TZ", "Europe/Paris", 1);
        tzset();
        text::BuildTextTables();
        text::SetLanguage("en");
        speech::InitSpeechQueue([] {}, &speech_);
        ASSERT_TRUE(store::OpenDatabase(folder_ / "Lumenplayer.db"));
    }
    // TZ is removed and tzset is called again, so later tests go back to the process's default
    // zone.
    void TearDown() override {
        store::CloseDatabase();
        speech::ShutdownSpeechQueue();
        unsetenv("TZ");
        tzset();
    }
    // Stores an event whose source path is built from its name. The raw repeat_type goes into the
    // event unchanged, and the id from AddScheduledEvent is returned; the edit callback below
    // treats a positive id as success.
    int Add(const std::string& name, std::int64_t when, int repeat) {
        store::ScheduledEvent event;
        event.name = name;
        event.source_path = "/music/" + name + ".mp3";
        event.scheduled_time = when;
        event.repeat_type = repeat;
        return store::AddScheduledEvent(event);
    }
    // Clears the recorder, then drains the queue, so the result holds only speech queued since the
    // previous call. Calling it and ignoring the result resets that baseline.
    std::vector<std::string> Spoken() {
        speech_.said.clear();
        speech::DrainSpeechQueue();
        return speech_.said;
    }
    // Collects every line's text in row order.
    std::vector<std::string> Lines(const kit::ListBox* list) {
        std::vector<std::string> lines;
        for (int i = 0; i < list->LineCount(); ++i)
            lines.push_back(list->item(i)->text().toStdString());
        return lines;
    }
    lumen::testing::TempFolder folder_;
    lumen::testing::FakeUi ui_;
    lumen::testing::SpeechRecorder speech_;
};

TEST_F(SchedulerDialogTest, EnterTogglesDeleteRemovesEscapeCloses) {
    Add("Late", kMonday7 + kDay, 1);
    Add("Early", kMonday7, 3);
    Add("Middle", kMonday7 + 3600, 0);
    SchedulerDialog dialog(ui_);
    dialog.show();
    kit::ListBox* list = dialog.List();
    EXPECT_EQ(dialog.windowTitle(), "Scheduler");
    EXPECT_EQ(list->accessibleName(), "Scheduler");
    // Lines are ordered by time, not by insertion: Early, then Middle one hour later, then Late
    // one day later. Repeat types 3, 0 and 1 display as Weekdays, Once and Daily.
    EXPECT_EQ(Lines(list),
              (std::vector<std::string>{"[On] Early - Play @ 2026-03-02 07:00 (Weekdays)",
                                        "[On] Middle - Play @ 2026-03-02 08:00 (Once)",
                                        "[On] Late - Play @ 2026-03-03 07:00 (Daily)"}));
    EXPECT_EQ(list->currentRow(), 0);
    // Throws away the speech from opening the dialog.
    Spoken();

    QTest::keyClick(list, Qt::Key_Down);
    // Return on row 1 turns Middle off. The row keeps its place and stays current.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(Spoken(), std::vector<std::string>{"Disabled"});
    EXPECT_EQ(list->item(1)->text().toStdString(), "[Off] Middle - Play @ 2026-03-02 08:00 (Once)");
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(dialog.isVisible()) << "Enter is the list's, not the dialog's";
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_EQ(Spoken(), std::vector<std::string>{"Enabled"});
    EXPECT_TRUE(list->item(1)->text().startsWith("[On] "));

    // Deleting row 1 removes Middle. Late moves up into row 1, which stays current.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(Spoken(), std::vector<std::string>{"Schedule removed"});
    EXPECT_EQ(list->LineCount(), 2);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(list->item(1)->text().contains("Late"));
    QTest::keyClick(list, Qt::Key_Delete);  // the last line: the new last is current
    EXPECT_EQ(list->LineCount(), 1);
    EXPECT_EQ(list->currentRow(), 0);
    // The deletes reach the store as well as the list: only Early is left.
    EXPECT_EQ(store::ListScheduledEvents().size(), 1u);

    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SchedulerDialogTest, AddAndEditRefillAndSayWhatHappened) {
    const int id = Add("News", kMonday7, 0);
    Add("Music", kMonday7 + 600, 0);
    SchedulerDialog dialog(ui_);
    std::vector<int> edited;
    bool store_it = true;
    // The callback gets the selected event, or null for a new one, and records its id (0 for
    // null). Its return value decides whether the dialog refills the list and speaks; store_it set
    // to false makes it act like Cancel.
    dialog.SetEditEvent([&](const store::ScheduledEvent* event) {
        edited.push_back(event != nullptr ? event->id : 0);
        if (!store_it) return false;
        if (event == nullptr) return Add("Added", kMonday7 + 60, 1) > 0;
        store::ScheduledEvent changed = *event;
        changed.name = "Renamed";
        return store::UpdateScheduledEvent(changed);
    });
    dialog.show();
    Spoken();

    // Row 0 (News, the earliest) is current, so it is the one edited. After the refill, row 0 is
    // still current and now reads Renamed.
    dialog.EditSelected();
    EXPECT_EQ(Spoken(), std::vector<std::string>{"Schedule updated"});
    EXPECT_EQ(edited, std::vector<int>{id});
    EXPECT_TRUE(dialog.List()->item(0)->text().contains("Renamed"));
    EXPECT_EQ(dialog.List()->currentRow(), 0);

    dialog.AddEvent();
    EXPECT_EQ(Spoken(), std::vector<std::string>{"Schedule added"});
    EXPECT_EQ(dialog.List()->LineCount(), 3);
    // The added event is 60 s after the start, which sorts it between News and Music (600 s), so
    // it lands in row 1.
    EXPECT_TRUE(dialog.List()->item(1)->text().contains("Added"));

    store_it = false;  // Cancel: nothing refilled, nothing said
    dialog.AddEvent();
    EXPECT_TRUE(Spoken().empty());

    // With no row current, EditSelected only speaks a notice.
    dialog.List()->SetCurrent(-1);
    dialog.EditSelected();
    EXPECT_EQ(Spoken(), std::vector<std::string>{"No schedule selected"});
}

TEST_F(SchedulerDialogTest, TheEventDialogChecksStoresAndFollowsTheSource) {
    const int station = store::AddFavorite("Alpha FM", "http://alpha.test/live");
    EventForm form = NewEventForm(kMonday7, "", store::ListFavorites());
    ScheduledEventDialog dialog(ui_, form, store::ListFavorites());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Add Scheduled Event");
    EXPECT_EQ(dialog.YearSpin()->accessibleName(), "Date: Year");
    EXPECT_EQ(dialog.DaySpin()->accessibleName(), "Date: Day");
    EXPECT_EQ(dialog.MinuteSpin()->accessibleName(), "Time: Minute");
    EXPECT_EQ(dialog.HourSpin()->value(), 8) << "an hour from now";
    EXPECT_TRUE(dialog.FileEdit()->isVisible());
    EXPECT_FALSE(dialog.RadioCombo()->isVisible());

    // OK with nothing filled in: the name is asked for first.
    auto* ok = dialog.findChild<QPushButton*>("okButton");
    // The checks run in order, name first and then file. Each failure posts a message and moves
    // the focus to the field that needs filling.
    ok->click();
    EXPECT_EQ(ui_.messages, std::vector<std::string>{"Add Schedule: Please enter a name."});
    EXPECT_EQ(dialog.focusWidget(), dialog.NameEdit());
    QTest::keyClicks(dialog.NameEdit(), "Morning news");
    ok->click();
    EXPECT_EQ(ui_.messages.back(), "Add Schedule: Please select a file.");
    EXPECT_EQ(dialog.focusWidget(), dialog.FileEdit());
    ui_.files_to_open = {"/music/news.mp3"};
    // ChooseFile takes its path from the fake UI's queued file list.
    dialog.ChooseFile();
    EXPECT_EQ(dialog.FileEdit()->text(), "/music/news.mp3");

    // Radio: the file row goes, the station combo comes, holding the favourite's id.
    dialog.SourceCombo()->setFocus();
    // Down on the source combo picks the radio source. The file row hides, the station combo
    // shows, and the only favourite's id goes into the form.
    QTest::keyClick(dialog.SourceCombo(), Qt::Key_Down);
    EXPECT_FALSE(dialog.FileEdit()->isVisible());
    EXPECT_TRUE(dialog.RadioCombo()->isVisible());
    EXPECT_EQ(dialog.Form().station_id, station);

    // 31, then February: the day follows the month's length; hours wrap.
    dialog.DaySpin()->setValue(31);
    // Day 31 is clamped to 28 when the month becomes February in the starting year. After the year
    // changes to 2028, a leap year, Up can reach 29.
    dialog.MonthSpin()->setValue(2);
    EXPECT_EQ(dialog.DaySpin()->value(), 28);
    dialog.YearSpin()->setValue(2028);
    dialog.DaySpin()->setFocus();
    QTest::keyClick(dialog.DaySpin(), Qt::Key_Up);
    EXPECT_EQ(dialog.DaySpin()->value(), 29);
    dialog.HourSpin()->setValue(23);
    // Up from 23 wraps to 0 instead of stopping.
    QTest::keyClick(dialog.HourSpin(), Qt::Key_Up);
    EXPECT_EQ(dialog.HourSpin()->value(), 0);
    dialog.MinuteSpin()->setValue(30);
    dialog.DurationEdit()->clear();
    // The non-digit is dropped as it is typed, so "4a5" becomes "45".
    QTest::keyClicks(dialog.DurationEdit(), "4a5");
    EXPECT_EQ(dialog.DurationEdit()->text(), "45") << "digits only";

    // Accepting stores the event. It has the radio source, the favourite's URL as its source path,
    // a duration of 45, and display text built from the fields.
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const std::vector<store::ScheduledEvent> events = store::ListScheduledEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Morning news");
    EXPECT_EQ(events[0].source_type, kSourceRadio);
    EXPECT_EQ(events[0].source_path, "http://alpha.test/live");
    EXPECT_EQ(events[0].duration, 45);
    EXPECT_EQ(events[0].display_text, "[On] Morning news - Play @ 2028-02-29 00:30 (Once)");

    // Editing it: the title, and the fields from the stored event.
    ScheduledEventDialog edit(ui_, FormOfEvent(events[0], store::ListFavorites()),
                              store::ListFavorites());
    edit.show();
    EXPECT_EQ(edit.windowTitle(), "Edit Scheduled Event");
    EXPECT_EQ(edit.NameEdit()->text(), "Morning news");
    EXPECT_TRUE(edit.RadioCombo()->isVisible());
    EXPECT_EQ(edit.DaySpin()->value(), 29);
    EXPECT_EQ(edit.DurationEdit()->text(), "45");
    edit.findChild<QCheckBox*>("enabledBox")->setChecked(false);
    // Save with the enabled box unchecked stores the event as disabled. rfind with position 0
    // returns 0 only when the display text starts with "[Off] ".
    edit.Save();
    EXPECT_EQ(store::ListScheduledEvents().at(0).display_text.rfind("[Off] ", 0), 0u);
}

TEST_F(SchedulerDialogTest, AnEventAddedInTheDialogPlaysItsFileWhenItsMinuteComes) {
    // The last argument, 0, keeps any SDL_AUDIODRIVER already set in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string file = (folder_ / "morning.wav").string();
    // Writes a short sine WAV as the file the event will play.
    lumen::testing::WriteSineWav(file, 3.0, 44100, 2);
    playlist::ResetPlaylist();
    lumen::testing::ConnectPlaylistToPlayback();
    playback::ResetMediaState();
    playback::Ports().ui = &ui_;
    ASSERT_TRUE(playback::StartOutput());
    // The database clock starts an hour before the constant. The new form is built from this time,
    // and the stored event lands on the constant, an hour later.
    std::int64_t now = kMonday7 - 3600;
    store::SetDatabaseClock([&now] { return now; });

    ScheduledEventDialog dialog(ui_, NewEventForm(now, file, {}), {});
    dialog.show();
    QTest::keyClicks(dialog.NameEdit(), "Wake up");
    QTest::keyClick(dialog.NameEdit(), Qt::Key_Return);  // presses OK
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << (ui_.messages.empty() ? "" : ui_.messages[0]);
    ASSERT_EQ(store::ListScheduledEvents().at(0).scheduled_time, kMonday7);

    // At this point the clock is still an hour early, so nothing is due.
    CheckDueEvents();
    EXPECT_EQ(playlist::PlaylistSize(), 0) << "not yet";
    // 59 s past the event's time is still inside its minute. The check fires it: one playlist
    // entry, an open output stream, one announcement, and the Once event disabled afterwards.
    now = kMonday7 + 59;
    Spoken();
    CheckDueEvents();
    ASSERT_EQ(playlist::PlaylistSize(), 1);
    EXPECT_EQ(playlist::CurrentEntry(), file);
    EXPECT_NE(playback::Media().output_stream, 0u);
    EXPECT_EQ(Spoken(), std::vector<std::string>{"Scheduled event: Wake up"});
    EXPECT_FALSE(store::ListScheduledEvents().at(0).enabled);

    // Undoes the global state this test set up: playback, the database clock, the output, the
    // ports, the hooks and the playlist. Later tests would otherwise inherit them.
    playback::Stop();
    store::SetDatabaseClock(nullptr);
    playback::StopOutput();
    playback::Ports() = {};
    playlist::SetPlaylistHooks({});
    playlist::ResetPlaylist();
}

}  // namespace
}  // namespace lumen::scheduler
