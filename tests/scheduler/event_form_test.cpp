// The add/edit form without its widgets: local dates and times, the checks in their order, the
// radio source read afresh, and the list's toggle and removal with what they say.
#include "scheduler/event_form.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "base/text_table.h"
#include "scheduler/schedule_list.h"
#include "speech/speech_queue.h"
#include "store/database.h"
#include "support/speech_recorder.h"
#include "support/temp_folder.h"

namespace lumen::scheduler {
namespace {

// 2026-03-02 07:00 in Europe/Paris (UTC+1 in winter).
constexpr std::int64_t kMonday7 = 1772431200;

// Paris time fixes the local dates and the spring change on 29 March 2026 that the cases depend
// on.
class EventFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "Europe/Paris", 1);
        tzset();
        text::BuildTextTables();
        text::SetLanguage("en");
        speech::InitSpeechQueue([] {}, &speech);
        // Each test opens a new database in its own temporary folder.
        ASSERT_TRUE(store::OpenDatabase(folder / "lumen.db"));
    }
    void TearDown() override {
        store::CloseDatabase();
        speech::ShutdownSpeechQueue();
        // Unsets TZ and calls tzset again, so later tests do not run in Paris time.
        unsetenv("TZ");
        tzset();
    }
    std::vector<std::string> Spoken() {
        speech.said.clear();
        speech::DrainSpeechQueue();
        return speech.said;
    }
    EventForm FileForm() {
        EventForm form = NewEventForm(kMonday7 - 3600, "/music/news.mp3", {});
        form.name = "Morning news";
        return form;
    }
    lumen::testing::TempFolder folder;
    lumen::testing::SpeechRecorder speech;
};

TEST_F(EventFormTest, LocalMinutesAndMonthLengths) {
    // Seconds are dropped: kMonday7 + 59 is still 07:00.
    const LocalMinute monday = ToLocalMinute(kMonday7 + 59);
    EXPECT_EQ(monday.year, 2026);
    EXPECT_EQ(monday.month, 3);
    EXPECT_EQ(monday.day, 2);
    EXPECT_EQ(monday.hour, 7);
    EXPECT_EQ(monday.minute, 0);
    struct Case {
        LocalMinute local;
        std::int64_t time;
    };
    const Case cases[] = {
        {{2026, 3, 2, 7, 0}, kMonday7},
        // Summer time (UTC+2) from 29 March 2026: the same local hour is an hour less of UTC.
        {{2026, 3, 30, 7, 0}, kMonday7 + 28 * 86400 - 3600},
        {{2026, 12, 31, 23, 59}, 1798757940},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FromLocalMinute(c.local), c.time);
        const LocalMinute back = ToLocalMinute(c.time);
        EXPECT_EQ(back.day, c.local.day);
        EXPECT_EQ(back.hour, c.local.hour);
    }
    // Leap years follow the century rule: 2100 has 28 days in February and 2000 has 29.
    const int days[][3] = {{2026, 1, 31}, {2026, 2, 28}, {2024, 2, 29}, {2100, 2, 28},
                           {2000, 2, 29}, {2026, 4, 30}, {2026, 12, 31}};
    for (const auto& d : days) EXPECT_EQ(DaysInMonth(d[0], d[1]), d[2]) << d[0] << "-" << d[1];
}

TEST_F(EventFormTest, DurationDigits) {
    // Empty text and negative numbers give 0, and leading zeros are ignored. A number too big for
    // an int is capped at 2147483647.
    const std::pair<const char*, int> cases[] = {
        {"0", 0}, {"", 0}, {"45", 45}, {"-5", 0}, {"007", 7}, {"99999999999999", 2147483647}};
    for (const auto& [digits, minutes] : cases) EXPECT_EQ(DurationMinutes(digits), minutes);
}

TEST_F(EventFormTest, ANewFormStartsAnHourFromNowWithTheCurrentEntry) {
    const int first = store::AddFavorite("Alpha FM", "http://alpha.test/live");
    store::AddFavorite("Beta FM", "http://beta.test/live");
    // An id of 0 marks a new event. The station is the first favourite listed, and the hour is 8,
    // one hour after the 07:00 "now".
    const EventForm form = NewEventForm(kMonday7, "/music/a.mp3", store::ListFavorites());
    EXPECT_EQ(form.id, 0);
    EXPECT_EQ(form.file, "/music/a.mp3");
    EXPECT_EQ(form.station_id, first);
    EXPECT_EQ(form.when.hour, 8);
    EXPECT_EQ(form.duration, "0");
    EXPECT_TRUE(form.enabled);
    EXPECT_EQ(form.action, 0);
    EXPECT_EQ(form.repeat_type, 0);
    // With no favourites the station is 0.
    EXPECT_EQ(NewEventForm(kMonday7, "", {}).station_id, 0);
}

TEST_F(EventFormTest, ChecksInTheirOrder) {
    struct Case {
        const char* what;
        std::string name;
        int source_type;
        std::string file;
        bool station;
        const char* message;
        FormField focus;
    };
    const int station = store::AddFavorite("Alpha FM", "http://alpha.test/live");
    // The name is checked first, then the station for a radio source or the file for a file
    // source. The "no station" case has a file but still fails, and "a station" saves with no
    // file, so only the field of the chosen source is checked.
    const Case cases[] = {
        {"no name", "", kSourceFile, "", false, "Please enter a name.", FormField::kName},
        {"no station", "News", kSourceRadio, "/a.mp3", false, "Please select a radio station.",
         FormField::kRadio},
        {"no file", "News", kSourceFile, "", true, "Please select a file.", FormField::kFile},
        {"a file", "News", kSourceFile, "/a.mp3", false, nullptr, FormField::kNone},
        {"a station", "News", kSourceRadio, "", true, nullptr, FormField::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventForm form = FileForm();
        form.name = c.name;
        form.source_type = c.source_type;
        form.file = c.file;
        form.station_id = c.station ? station : 0;
        const SaveOutcome outcome = SaveEventForm(form);
        EXPECT_EQ(outcome.saved, c.message == nullptr);
        if (c.message != nullptr) {
            EXPECT_STREQ(outcome.message, c.message);
            // Warnings carry the Add title because the form's id is 0.
            EXPECT_STREQ(outcome.title, "Add Schedule");
            EXPECT_TRUE(outcome.warning);
            EXPECT_EQ(outcome.focus, c.focus);
        }
    }
    // Only the two valid cases were saved.
    std::vector<store::ScheduledEvent> events = store::ListScheduledEvents();
    ASSERT_EQ(events.size(), 2u);
    // Rows are not assumed to come back in any order, so the file event is moved first.
    if (events[0].radio_station_id != 0) std::swap(events[0], events[1]);
    EXPECT_EQ(events[0].source_path, "/a.mp3");
    EXPECT_EQ(events[0].radio_station_id, 0);
    // A radio event stores the favourite's URL as its source path.
    EXPECT_EQ(events[1].source_path, "http://alpha.test/live");
    EXPECT_EQ(events[1].radio_station_id, station);
    EXPECT_EQ(events[0].scheduled_time, kMonday7);
}

TEST_F(EventFormTest, EditingWithADeletedFavouriteTakesTheFirstOne) {
    const int gone = store::AddFavorite("Gone FM", "http://gone.test/live");
    const int first = store::AddFavorite("Alpha FM", "http://alpha.test/old");
    EventForm form = FileForm();
    form.source_type = kSourceRadio;
    form.station_id = gone;
    // Repeat type 3 shows as "(Weekdays)" in the display text checked below.
    form.repeat_type = 3;
    // A negative duration is read back as "0".
    form.duration = "-1";
    ASSERT_TRUE(SaveEventForm(form).saved);
    ASSERT_TRUE(store::DeleteFavorite(gone));
    // The favourite's URL changes after the form was filled: the stored one is read afresh.
    store::ScheduledEvent event = store::ListScheduledEvents().at(0);
    EventForm edited = FormOfEvent(event, store::ListFavorites());
    EXPECT_EQ(edited.id, event.id);
    // The saved station no longer exists, so the form takes the first remaining favourite.
    EXPECT_EQ(edited.station_id, first);
    EXPECT_EQ(edited.repeat_type, 3);
    EXPECT_EQ(edited.duration, "0");
    EXPECT_EQ(edited.when.hour, 7);
    ASSERT_TRUE(store::UpdateFavorite(first, "Alpha FM", "http://alpha.test/new"));
    ASSERT_TRUE(SaveEventForm(edited).saved);
    event = store::ListScheduledEvents().at(0);
    EXPECT_EQ(event.source_path, "http://alpha.test/new");
    EXPECT_EQ(event.radio_station_id, first);
    // The text gives the state, name, action, local date and time, and repeat kind.
    EXPECT_EQ(event.display_text, "[On] Morning news - Play @ 2026-03-02 07:00 (Weekdays)");

    // With no favourites at all, OK asks for a station.
    ASSERT_TRUE(store::DeleteFavorite(first));
    // With no favourites the station is 0 again, so saving stops at the station check.
    edited = FormOfEvent(event, store::ListFavorites());
    EXPECT_EQ(edited.station_id, 0);
    EXPECT_STREQ(SaveEventForm(edited).message, "Please select a radio station.");
}

TEST_F(EventFormTest, WithoutADatabaseAddingAndUpdatingFail) {
    store::CloseDatabase();
    EventForm form = FileForm();
    // With no database the save fails as an error, not as a warning about a field.
    SaveOutcome outcome = SaveEventForm(form);
    EXPECT_FALSE(outcome.saved);
    EXPECT_FALSE(outcome.warning);
    EXPECT_STREQ(outcome.title, "Add Schedule");
    EXPECT_STREQ(outcome.message, "Failed to add scheduled event.");
    form.id = 7;
    outcome = SaveEventForm(form);
    // The title follows the id: 0 gives "Add Schedule" and any other id gives "Edit Schedule".
    EXPECT_STREQ(outcome.title, "Edit Schedule");
    EXPECT_STREQ(outcome.message, "Failed to update scheduled event.");
    EXPECT_FALSE(ToggleEvent({}));
    EXPECT_FALSE(RemoveEvent(1));
    // Failed toggles and removals say nothing.
    EXPECT_TRUE(Spoken().empty());
}

TEST_F(EventFormTest, TogglingAndRemovingSayWhatHappened) {
    ASSERT_TRUE(SaveEventForm(FileForm()).saved);
    store::ScheduledEvent event = store::ListScheduledEvents().at(0);
    ASSERT_TRUE(ToggleEvent(event));
    EXPECT_EQ(Spoken(), std::vector<std::string>{"Disabled"});
    // The event is read back so the next toggle starts from the stored state.
    event = store::ListScheduledEvents().at(0);
    EXPECT_FALSE(event.enabled);
    ASSERT_TRUE(ToggleEvent(event));
    EXPECT_EQ(Spoken(), std::vector<std::string>{"Enabled"});
    ASSERT_TRUE(RemoveEvent(event.id));
    EXPECT_EQ(Spoken(), std::vector<std::string>{"Schedule removed"});
    EXPECT_TRUE(store::ListScheduledEvents().empty());
    // Each row is {row, count, expected}. The row stays unless it is past the end, where it
    // becomes count − 1, as in {2, 2} → 1. A count of 0 gives −1.
    const int rows[][3] = {{0, 2, 0}, {2, 2, 1}, {1, 3, 1}, {0, 0, -1}};
    for (const auto& r : rows) EXPECT_EQ(RowAfterRemoval(r[0], r[1]), r[2]);
}

}  // namespace
}  // namespace lumen::scheduler
