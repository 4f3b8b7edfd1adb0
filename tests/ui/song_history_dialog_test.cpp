/*
 * Checks the song history dialog over a real database filled in SetUp. Its rows come newest first,
 * and a repeat in a row is stored once. Ctrl+C copies the selected title, clearing obeys the fake
 * shell's yes/no answer, and Escape hides the dialog. SongHistoryLine and SpokenSongHistoryLine
 * are also checked on their own under UTC: the shown line keeps seconds, while the spoken line
 * drops them and adds the date for a song from an earlier day than `now`.
 */
#include "ui/radio/song_history_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include "ui/kit/list_box.h"

#include "base/text_table.h"
#include "store/database.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "ui/qt_test_app.h"

namespace lumen::radio {
namespace {

class SongHistoryDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lumen::testing::EnsureQApplication(); }
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        ASSERT_TRUE(store::OpenDatabase(folder_ / "Lumenplayer.db"));
        int64_t now = 1000;
        // The clock hands out 1000, 1001, 1002, and so on, so each song gets a later timestamp
        // than the one before it, which fixes the newest-first order. The lambda holds `now` by
        // reference, so it must be removed before SetUp returns.
        store::SetDatabaseClock([&now] { return now++; });
        // The second title repeats the first directly and collapses into it. The last title
        // differs only in case, so it is a new song and becomes the newest row.
        for (const char* title : {"Artist - One", "Artist - One", "Band - Two", "artist - one"})
            store::AddSong(title);
        // Clears the clock so no later database call runs the lambda after the local `now` is
        // gone.
        store::SetDatabaseClock(nullptr);
    }
    void TearDown() override { store::CloseDatabase(); }
    lumen::testing::TempFolder folder_;
    lumen::testing::FakeUi ui_;
};

TEST_F(SongHistoryDialogTest, NewestFirstCopyAndClear) {
    SongHistoryDialog dialog(ui_);
    dialog.show();
    ASSERT_EQ(dialog.List()->count(), 3) << "a repeat in a row is stored once";
    // A tab separates the title from its time in the shown line.
    EXPECT_TRUE(dialog.List()->item(0)->text().startsWith("artist - one\t"));
    EXPECT_TRUE(dialog.List()->item(2)->text().startsWith("Artist - One\t"));
    EXPECT_EQ(dialog.List()->currentRow(), 0);
    EXPECT_FALSE(dialog.List()->accessibleName().isEmpty());

    // Row 1 is "Band - Two", the middle of the three rows.
    dialog.List()->setCurrentRow(1);
    QTest::keyClick(dialog.List(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Band - Two");

    // `answer` is the reply the fake shell gives to the confirmation question.
    ui_.answer = false;
    dialog.ClearHistory();
    EXPECT_EQ(dialog.List()->count(), 3) << "No keeps everything";
    ui_.answer = true;
    dialog.ClearHistory();
    EXPECT_EQ(dialog.List()->count(), 0);
    dialog.CopySelected();  // nothing selected: nothing happens
    QTest::keyClick(dialog.List(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(SongHistoryLineTest, ShownToTheSecondSpokenToTheMinute) {
    // Fixing TZ to UTC makes the local-time formatting the same on every machine. The variable is
    // removed at the end so later tests see the normal zone.
    setenv("TZ", "UTC", 1);
    tzset();
    const std::time_t now = 1714745400;  // 2024-05-03 14:10:00 UTC
    struct Case {
        int64_t timestamp;
        const char* shown;
        const char* spoken;
    };
    // The first timestamp is 267 seconds before `now` on the same day, and the second is midnight
    // of that day. The third is one second before that midnight, so only its spoken form carries a
    // date.
    const Case cases[] = {
        {1714745133, "Band - Two\t2024-05-03 14:05:33", "Band - Two, 14:05"},
        {1714694400, "Band - Two\t2024-05-03 00:00:00", "Band - Two, 00:00"},
        {1714694399, "Band - Two\t2024-05-02 23:59:59", "Band - Two, 2024-05-02 23:59"},
    };
    for (const Case& c : cases) {
        const store::SongHistoryEntry entry{1, "Band - Two", c.timestamp};
        EXPECT_EQ(SongHistoryLine(entry), c.shown);
        EXPECT_EQ(SpokenSongHistoryLine(entry, now), c.spoken);
    }
    unsetenv("TZ");
    tzset();
}

TEST_F(SongHistoryDialogTest, LinesAreSpokenWithoutSeconds) {
    SongHistoryDialog dialog(ui_);
    // The spoken form of a row is held in AccessibleTextRole, apart from the shown text. With
    // seconds dropped, the spoken time has exactly one colon, with or without a date.
    const QString spoken = dialog.List()->item(0)->data(Qt::AccessibleTextRole).toString();
    EXPECT_TRUE(spoken.startsWith("artist - one, ")) << spoken.toStdString();
    EXPECT_EQ(spoken.count(':'), 1) << "hours and minutes only";
}

}  // namespace
}  // namespace lumen::radio
