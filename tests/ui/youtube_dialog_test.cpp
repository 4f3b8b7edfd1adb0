/*
 * Drives the YouTube dialog with a FakeYtdlp set up from a body. SearchBody(n) yields n results,
 * and "sleep 600" keeps a search busy. The Search helper types into the search box, found by
 * object name, and presses Enter. Results arrive asynchronously, so the tests poll Working() with
 * QTRY_VERIFY_WITH_TIMEOUT. The tests cover the count and text of result rows, when Load more is
 * enabled, a video link played at once versus a playlist link listed, and Escape ending a running
 * search.
 */
#include "ui/youtube/youtube_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "base/text_table.h"
#include "store/settings_file.h"
#include "ui/kit/list_box.h"
#include "ui/qt_test_app.h"
#include "youtube/fake_ytdlp.h"

namespace lumen::youtube {
namespace {

using lumen::testing::FakeYtdlp;

class YouTubeDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lumen::testing::EnsureQApplication(); }
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        // Resets the shared settings so nothing saved by an earlier test changes the dialog.
        store::AppSettings() = store::Settings{};
    }
    // Types `text` in the search box and presses Enter.
    static void Search(YouTubeDialog& dialog, const QString& text) {
        auto* edit = dialog.findChild<QLineEdit*>("searchEdit");
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    static kit::ListBox* List(YouTubeDialog& dialog) {
        return dialog.findChild<kit::ListBox*>("resultsList");
    }
};

TEST_F(YouTubeDialogTest, SearchFillsTheListAndLoadMoreFollowsTheCount) {
    struct Case {
        int available;
        bool more;
    };
    // 49 and 50 sit on either side of the threshold: 49 results leave Load more disabled, and 50
    // enable it.
    for (const Case c : {Case{49, false}, Case{50, true}}) {
        FakeYtdlp fake(FakeYtdlp::SearchBody(c.available));
        // No parent, and an empty play callback.
        YouTubeDialog dialog(nullptr, {});
        dialog.show();
        Search(dialog, "cats");
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.Working(), 20000);
        EXPECT_EQ(List(dialog)->count(), c.available);
        EXPECT_EQ(List(dialog)->currentRow(), 0);
        // The row text is title, dash, channel, then the duration in brackets.
        EXPECT_EQ(List(dialog)->item(0)->text(), "Title 1 - Chan [1:01]");
        EXPECT_EQ(dialog.findChild<QPushButton*>("loadMoreButton")->isEnabled(), c.more);
    }
}

TEST_F(YouTubeDialogTest, LinksPlayOrListAPlaylist) {
    FakeYtdlp fake(FakeYtdlp::SearchBody(60));
    std::vector<std::string> played;
    YouTubeDialog dialog(nullptr, [&played](const std::string& id) { played.push_back(id); });
    dialog.show();
    // A short video link plays its id with no search, so `played` is checked without waiting.
    Search(dialog, "https://youtu.be/abc123");
    ASSERT_EQ(played, std::vector<std::string>{"abc123"});
    Search(dialog, "https://www.youtube.com/playlist?list=PL1");
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.Working(), 20000);
    // The playlist's 60 entries are all listed, and Load more stays disabled even though 60 is
    // more than 50.
    EXPECT_EQ(List(dialog)->count(), 60);
    EXPECT_FALSE(dialog.findChild<QPushButton*>("loadMoreButton")->isEnabled());
    // Enter on the current row, row 0, plays that entry's id.
    QTest::keyClick(List(dialog), Qt::Key_Return);
    EXPECT_EQ(played.back(), "vid001");
}

TEST_F(YouTubeDialogTest, EscapeClosesDuringASearch) {
    FakeYtdlp fake("sleep 600");
    YouTubeDialog dialog(nullptr, {});
    dialog.show();
    Search(dialog, "slow");
    // Checked right after Enter, while the sleeping search is still running.
    EXPECT_TRUE(dialog.Working());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    // Escape must also end the running search, not just hide the dialog.
    EXPECT_FALSE(dialog.Working());
}

}  // namespace
}  // namespace lumen::youtube
