/*
 * Tests the bookmarks dialog against a temporary database holding three bookmarks with fixed,
 * increasing timestamps. The tests cover which bookmarks it lists with and without a current
 * playlist entry, how Delete moves the selection and removes stored rows, and how Enter replaces
 * the playlist and accepts. The last test calls FilterBookmarks directly: the path match ignores
 * case, and an empty current path matches nothing unless all bookmarks are asked for.
 */
#include "ui/playback/bookmarks_dialog.h"

#include <gtest/gtest.h>

#include "ui/qt_test_app.h"

#include <QApplication>
#include <QTest>
#include "ui/kit/combo_box.h"
#include "ui/kit/list_box.h"

#include "base/text_table.h"
#include "playback/bookmarks.h"
#include "playlist/playlist.h"
#include "store/database.h"
#include "support/temp_folder.h"

namespace lumen::store {
namespace {
using lumen::testing::TempFolder;

class BookmarksDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lumen::testing::EnsureQApplication(); }
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        ASSERT_TRUE(OpenDatabase(folder_ / "Lumenplayer.db"));
        playlist::ResetPlaylist();
        // Oldest first, so the list (newest first) reads c, b, a.
        int64_t now = 1000;
        // Each call to the clock returns the next value, so the three bookmarks get timestamps
        // 1000, 1001 and 1002.
        SetDatabaseClock([&now] { return now++; });
        AddBookmark("/music/Book.mp3", 754.9);
        AddBookmark("/other/song.mp3", 3725);
        // Same path as the first bookmark except for case; positions show truncated to whole
        // seconds, 59.9 as 0:59 and 3725 as 1:02:05.
        AddBookmark("/MUSIC/book.MP3", 59.9);
        // The clock lambda holds now by reference, so it is cleared before SetUp returns and now
        // goes out of scope.
        SetDatabaseClock(nullptr);
    }
    void TearDown() override {
        CloseDatabase();
        playlist::ResetPlaylist();
    }
    static QStringList Items(const BookmarksDialog& dialog) {
        QStringList items;
        for (int i = 0; i < dialog.List()->count(); ++i) items << dialog.List()->item(i)->text();
        return items;
    }
    TempFolder folder_;
};

TEST_F(BookmarksDialogTest, CurrentFileOrAllNewestFirst) {
    {
        BookmarksDialog nothing_loaded;
        // With no current playlist entry the dialog shows all bookmarks.
        EXPECT_EQ(nothing_loaded.Show()->currentIndex(), 1) << "All bookmarks";
        EXPECT_EQ(Items(nothing_loaded),
                  (QStringList{"book.MP3 @ 0:59", "song.mp3 @ 1:02:05", "Book.mp3 @ 12:34"}));
    }
    playlist::ReplacePlaylist({"/music/book.mp3"});
    playlist::Playlist().current = 0;
    BookmarksDialog dialog;
    EXPECT_EQ(dialog.Show()->currentIndex(), 0) << "Current file";
    // The case-insensitive match picks both spellings of the book path and leaves song.mp3 out.
    EXPECT_EQ(Items(dialog), (QStringList{"book.MP3 @ 0:59", "Book.mp3 @ 12:34"}));
    EXPECT_EQ(dialog.List()->currentRow(), 0);
    EXPECT_FALSE(dialog.List()->accessibleName().isEmpty());
}

TEST_F(BookmarksDialogTest, DeleteKeepsASensibleSelection) {
    BookmarksDialog dialog;
    dialog.show();
    // Row 2 is the oldest bookmark, Book.mp3 @ 12:34.
    dialog.List()->setCurrentRow(2);
    QTest::keyClick(dialog.List(), Qt::Key_Delete);
    EXPECT_EQ(Items(dialog), (QStringList{"book.MP3 @ 0:59", "song.mp3 @ 1:02:05"}));
    EXPECT_EQ(dialog.List()->currentRow(), 1) << "the new last item";
    EXPECT_EQ(ListBookmarks().size(), 2u);
    QTest::keyClick(dialog.List(), Qt::Key_Delete);
    QTest::keyClick(dialog.List(), Qt::Key_Delete);
    EXPECT_EQ(dialog.List()->count(), 0);
    QTest::keyClick(dialog.List(), Qt::Key_Delete);  // nothing left: nothing happens
    EXPECT_TRUE(ListBookmarks().empty());
}

TEST_F(BookmarksDialogTest, EnterJumpsAndCloses) {
    playlist::ReplacePlaylist({"/a.mp3", "/b.mp3"});
    BookmarksDialog dialog;
    dialog.show();
    dialog.List()->setCurrentRow(1);  // song.mp3, not in the playlist
    QTest::keyClick(dialog.List(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Jumping to a file that is not in the playlist replaces the playlist with just that file.
    EXPECT_EQ(playlist::Playlist().entries, std::vector<std::string>{"/other/song.mp3"});
}

TEST(BookmarkFilterTest, CurrentEntryMatchesWithoutRegardToCase) {
    std::vector<Bookmark> all = {
        {1, "/A/x.mp3", 1, 0, ""}, {2, "/a/X.MP3", 2, 0, ""}, {3, "/b.mp3", 3, 0, ""}};
    EXPECT_EQ(FilterBookmarks(all, "/a/x.mp3", false).size(), 2u);
    // An empty current path matches no bookmark in current-file mode.
    EXPECT_EQ(FilterBookmarks(all, "", false).size(), 0u);
    EXPECT_EQ(FilterBookmarks(all, "", true).size(), 3u);
}

}  // namespace
}  // namespace lumen::store
