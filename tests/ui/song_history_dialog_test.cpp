#include "ui/radio/song_history_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QTest>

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
        store::SetDatabaseClock([&now] { return now++; });
        for (const char* title : {"Artist - One", "Artist - One", "Band - Two", "artist - one"})
            store::AddSong(title);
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
    EXPECT_TRUE(dialog.List()->item(0)->text().startsWith("artist - one\t"));
    EXPECT_TRUE(dialog.List()->item(2)->text().startsWith("Artist - One\t"));
    EXPECT_EQ(dialog.List()->currentRow(), 0);
    EXPECT_FALSE(dialog.List()->accessibleName().isEmpty());

    dialog.List()->setCurrentRow(1);
    QTest::keyClick(dialog.List(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "Band - Two");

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

}  // namespace
}  // namespace lumen::radio
