/*
 * Tests the playlist manager dialog against the shared global playlist. SetUp fills six entries,
 * fixes the playlist options to plain advancing, and swaps media opening for a hook that only
 * records entries. It also routes spoken announcements into RecordingSpeech as strings. The tests
 * check that selection follows the playing entry, and that delete, Alt+arrow moves and paste keep
 * Playlist().current on the right entry. Other tests cover Enter and double-click playing and
 * accepting, Escape rejecting, saving, and following playback through posted events. TearDown
 * clears the hooks and options, because they point at fixture members and static values.
 */
#include "ui/playlist/playlist_dialog.h"

#include <gtest/gtest.h>

#include "ui/qt_test_app.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include "ui/kit/list_box.h"

#include "base/text_table.h"
#include "playlist/playlist.h"
#include "playlist/playlist_manager.h"
#include "speech/speech_output.h"
#include "speech/speech_queue.h"
#include "store/settings_file.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"

namespace lumen::playlist {
namespace {

using Entries = std::vector<std::string>;

// Records each announcement in `said` and ignores the flag. Stop does nothing, so earlier lines
// are kept for comparison.
class RecordingSpeech : public speech::SpeechOutput {
public:
    void Stop() override {}
    void Say(const std::string& text, bool) override { said.push_back(text); }
    std::vector<std::string> said;
};

class PlaylistDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lumen::testing::EnsureQApplication(); }
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        ResetPlaylist();
        // Entry 5 is a URL, which the list shows by its last path part: "5. e".
        ReplacePlaylist({"/music/a.mp3", "/music/b.mp3", "/music/c.mp3", "/music/d.mp3",
                         "http://radio.example/e", "/music/f.mp3"});
        store::AppSettings().playlist_follow = true;
        // Plain advancing: no shuffle or repeat left over from another test.
        static bool shuffle = false, auto_advance = true, announce = false;
        static int repeat = 0;
        // SetPlaylistOptions is given pointers, so the values are function statics that stay valid
        // after SetUp returns.
        SetPlaylistOptions({&shuffle, &repeat, &auto_advance, &announce});
        PlaylistHooks hooks;
        // Records the entry and reports success, so tests can check what Enter or a double click
        // would have played.
        hooks.open_media = [this](const std::string& entry) {
            opened.push_back(entry);
            return true;
        };
        SetPlaylistHooks(std::move(hooks));
        // The callback drains the queue on the spot, so tests read `said` right after a key press.
        speech::InitSpeechQueue([] { speech::DrainSpeechQueue(); }, &speech_output);
    }
    // The speech queue is shut down and the hooks cleared before the fixture's members go away,
    // because the hook and the queue refer to them.
    void TearDown() override {
        speech::ShutdownSpeechQueue();
        SetPlaylistHooks({});
        SetPlaylistOptions({});
        ResetPlaylist();
        store::AppSettings().playlist_follow = true;
        text::SetLanguage("en");
    }
    static QStringList Lines(const PlaylistDialog& dialog) {
        QStringList lines;
        for (int i = 0; i < dialog.List()->count(); ++i) lines << dialog.List()->item(i)->text();
        return lines;
    }
    static std::vector<int> Selected(const PlaylistDialog& dialog) {
        std::vector<int> rows;
        for (int i = 0; i < dialog.List()->count(); ++i)
            if (dialog.List()->item(i)->isSelected()) rows.push_back(i);
        return rows;
    }
    // The first row becomes the current row with ClearAndSelect, and the others are then added.
    // Enter, Ctrl+V and Delete act from that current row. `rows` must not be empty.
    static void Select(PlaylistDialog& dialog, const std::vector<int>& rows) {
        dialog.List()->clearSelection();
        dialog.List()->setCurrentRow(rows.front(), QItemSelectionModel::ClearAndSelect);
        for (int row : rows) dialog.List()->item(row)->setSelected(true);
    }

    lumen::testing::FakeUi ui;
    RecordingSpeech speech_output;
    Entries opened;
};

TEST_F(PlaylistDialogTest, OpensOnTheListWithThePlayingLineSelected) {
    // With entry 2 playing, row 2 is both current and the only selected row.
    Playlist().current = 2;
    PlaylistDialog dialog(ui);
    dialog.show();
    EXPECT_EQ(dialog.objectName(), "playlistDialog");
    EXPECT_EQ(dialog.windowTitle(), "Playlist Manager");
    EXPECT_EQ(Lines(dialog),
              (QStringList{"1. a.mp3", "2. b.mp3", "3. c.mp3", "4. d.mp3", "5. e", "6. f.mp3"}));
    EXPECT_EQ(dialog.List()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(dialog.List()->currentRow(), 2);
    EXPECT_EQ(Selected(dialog), (std::vector<int>{2}));
    EXPECT_EQ(dialog.focusWidget(), dialog.List());
    EXPECT_EQ(dialog.List()->accessibleName(), "Playlist Manager");
    // The keys are the dialog's own text, read once on opening, not the list's description too.
    EXPECT_TRUE(dialog.List()->accessibleDescription().isEmpty());
    EXPECT_EQ(dialog.findChild<QLabel*>("keysHint")->text(),
              "Alt+Up/Down: Move  |  Delete: Remove  |  Enter: Play  |  Ctrl+V: Paste  |  Esc: "
              "Close");
    EXPECT_EQ(dialog.SaveButton()->text(), "&Save...");
    EXPECT_GE(dialog.minimumWidth(), 350);
    EXPECT_GE(dialog.minimumHeight(), 200);
}

TEST_F(PlaylistDialogTest, NothingPlayingSelectsNothing) {
    PlaylistDialog dialog(ui);
    EXPECT_TRUE(Selected(dialog).empty());
}

TEST_F(PlaylistDialogTest, TranslatedIntoFrench) {
    text::SetLanguage("fr");
    PlaylistDialog dialog(ui);
    EXPECT_EQ(dialog.windowTitle(), "Gestionnaire de liste de lecture");
    EXPECT_EQ(dialog.SaveButton()->text(), "&Enregistrer...");
    EXPECT_EQ(dialog.List()->accessibleName(), dialog.windowTitle());
}

TEST_F(PlaylistDialogTest, DeleteRemovesThePlayingEntryWhichKeepsPlaying) {
    Playlist().current = 3;
    PlaylistDialog dialog(ui);
    dialog.show();
    // Rows 1 and 3 go, including the playing d.mp3, so current becomes -1. The current row moves
    // to 1, the first removed index, which now holds c.mp3, and "2 removed" is spoken.
    Select(dialog, {1, 3});
    QTest::keyClick(dialog.List(), Qt::Key_Delete);
    EXPECT_EQ(Lines(dialog), (QStringList{"1. a.mp3", "2. c.mp3", "3. e", "4. f.mp3"}));
    EXPECT_EQ(Playlist().current, -1);
    EXPECT_EQ(dialog.List()->currentRow(), 1) << "the first removed line";
    EXPECT_EQ(Selected(dialog), (std::vector<int>{1}));
    EXPECT_EQ(speech_output.said, (Entries{"2 removed"}));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(PlaylistDialogTest, DeleteAtTheEndSelectsTheLastLine) {
    PlaylistDialog dialog(ui);
    dialog.show();
    // Removing the last of six rows leaves five, and the new last row, 4, becomes current.
    Select(dialog, {5});
    QTest::keyClick(dialog.List(), Qt::Key_Delete);
    EXPECT_EQ(dialog.List()->count(), 5);
    EXPECT_EQ(dialog.List()->currentRow(), 4);
    dialog.List()->clearSelection();
    speech_output.said.clear();
    QTest::keyClick(dialog.List(), Qt::Key_Delete);  // no selection: nothing happens
    EXPECT_EQ(dialog.List()->count(), 5);
    EXPECT_TRUE(speech_output.said.empty());
}

TEST_F(PlaylistDialogTest, AltUpTwiceKeepsThePlayingEntryCurrent) {
    Playlist().current = 3;
    PlaylistDialog dialog(ui);
    dialog.show();
    // No Select call: the dialog opened with playing row 3 selected. Two Alt+Up presses carry
    // d.mp3 from row 3 to row 1, and current follows it to 1.
    QTest::keyClick(dialog.List(), Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(dialog.List(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(Lines(dialog).mid(0, 4),
              (QStringList{"1. a.mp3", "2. d.mp3", "3. b.mp3", "4. c.mp3"}));
    EXPECT_EQ(Playlist().current, 1);
    EXPECT_EQ(CurrentEntry(), "/music/d.mp3");
    EXPECT_EQ(dialog.List()->currentRow(), 1);
    EXPECT_EQ(Selected(dialog), (std::vector<int>{1}));
}

TEST_F(PlaylistDialogTest, AltDownMovesABlockOfThreeAndKeepsItSelected) {
    PlaylistDialog dialog(ui);
    dialog.show();
    // Alt+Down moves rows 0-2 under d.mp3, and the selection follows to 1-3, then to 2-4 on the
    // second press. a.mp3 ends at entry 2.
    Select(dialog, {0, 1, 2});
    QTest::keyClick(dialog.List(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Lines(dialog).mid(0, 4),
              (QStringList{"1. d.mp3", "2. a.mp3", "3. b.mp3", "4. c.mp3"}));
    EXPECT_EQ(Selected(dialog), (std::vector<int>{1, 2, 3}));
    QTest::keyClick(dialog.List(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Selected(dialog), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(Playlist().entries[2], "/music/a.mp3");
}

TEST_F(PlaylistDialogTest, AltArrowsAtEitherEndDoNothing) {
    PlaylistDialog dialog(ui);
    dialog.show();
    // Alt+Up on the first row and Alt+Down on the last leave both the entries and the selection
    // unchanged.
    Select(dialog, {0});
    QTest::keyClick(dialog.List(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(Playlist().entries[0], "/music/a.mp3");
    EXPECT_EQ(Selected(dialog), (std::vector<int>{0}));
    Select(dialog, {5});
    QTest::keyClick(dialog.List(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Playlist().entries[5], "/music/f.mp3");
    EXPECT_EQ(Selected(dialog), (std::vector<int>{5}));
}

TEST_F(PlaylistDialogTest, CtrlASelectsEveryLine) {
    PlaylistDialog dialog(ui);
    dialog.show();
    QTest::keyClick(dialog.List(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selected(dialog).size(), 6u);
}

TEST_F(PlaylistDialogTest, CtrlVPastesAfterTheFocusedLine) {
    Playlist().current = 5;
    PlaylistDialog dialog(ui);
    dialog.show();
    Select(dialog, {2});
    // Two lines paste after current row 2, at rows 3 and 4. The playing f.mp3 shifts from 5 to 7,
    // and the first pasted line becomes current and selected.
    ui.clipboard.text = "http://x.example/one.mp3\nhttps://y.example/two";
    QTest::keyClick(dialog.List(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Lines(dialog).mid(3, 2), (QStringList{"4. one.mp3", "5. two"}));
    EXPECT_EQ(dialog.List()->count(), 8);
    EXPECT_EQ(dialog.List()->currentRow(), 3);
    EXPECT_EQ(Selected(dialog), (std::vector<int>{3}));
    EXPECT_EQ(Playlist().current, 7);
    EXPECT_EQ(speech_output.said, (Entries{"2 files pasted"}));

    // Text with no usable entry changes nothing and adds no announcement.
    ui.clipboard.text = "not a file";
    QTest::keyClick(dialog.List(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dialog.List()->count(), 8) << "nothing usable: nothing changes";
    EXPECT_EQ(speech_output.said.size(), 1u);
}

TEST_F(PlaylistDialogTest, EnterPlaysTheFocusedLineAndCloses) {
    PlaylistDialog dialog(ui);
    dialog.show();
    Select(dialog, {4});
    // Enter plays row 4 through the hook, makes it current and accepts the dialog.
    QTest::keyClick(dialog.List(), Qt::Key_Return);
    EXPECT_EQ(opened, (Entries{"http://radio.example/e"}));
    EXPECT_EQ(Playlist().current, 4);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(PlaylistDialogTest, DoubleClickPlaysTheClickedLine) {
    PlaylistDialog dialog(ui);
    dialog.show();
    QListWidget* list = dialog.List();
    // Both the press and the double click hit the centre of row 1.
    const QPoint centre = list->visualItemRect(list->item(1)).center();
    // The view only takes a double click on the line the button went down on.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(opened, (Entries{"/music/b.mp3"}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(PlaylistDialogTest, EscapeClosesWithoutPlaying) {
    PlaylistDialog dialog(ui);
    dialog.show();
    // Escape rejects the dialog and opens nothing.
    QTest::keyClick(dialog.List(), Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(opened.empty());
}

TEST_F(PlaylistDialogTest, SaveWritesTheQueue) {
    lumen::testing::TempFolder folder;
    const std::string path = (folder / "saved.m3u").string();
    PlaylistDialog dialog(ui);
    // The chooser returns a fixed path in place of a file dialog. Its 26 checked bytes are a
    // 3-byte UTF-8 byte order mark, "#EXTM3U" (7), CRLF (2), "/music/a.mp3" (12) and CRLF (2).
    dialog.SetSaveFileChooser([&path] { return path; });
    dialog.show();
    QTest::mouseClick(dialog.SaveButton(), Qt::LeftButton);
    EXPECT_EQ(speech_output.said, (Entries{"Playlist saved"}));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(lumen::testing::ReadFile(path).substr(0, 26),
              "\xEF\xBB\xBF#EXTM3U\r\n/music/a.mp3\r\n");
    EXPECT_EQ(dialog.focusWidget(), dialog.List()) << "back on the list after saving";
}

TEST_F(PlaylistDialogTest, SavingAnEmptyQueueShowsWhy) {
    // With an empty queue the dialog shows the reason without asking for a file name.
    ReplacePlaylist({});
    PlaylistDialog dialog(ui);
    bool asked = false;
    dialog.SetSaveFileChooser([&asked] {
        asked = true;
        return std::string();
    });
    dialog.show();
    QTest::keyClick(dialog.SaveButton(), Qt::Key_Space);
    EXPECT_FALSE(asked);
    EXPECT_EQ(ui.messages, (Entries{"Save Playlist: Playlist is empty."}));
}

TEST_F(PlaylistDialogTest, FollowsPlaybackWhileOpen) {
    Playlist().current = 0;
    PlaylistDialog dialog(ui);
    dialog.show();
    // The dialog learns of the advance through a posted event, so sendPostedEvents delivers it
    // before the selection is checked.
    NextItem(true);
    QCoreApplication::sendPostedEvents(&dialog);
    EXPECT_EQ(dialog.List()->currentRow(), 1);
    EXPECT_EQ(Selected(dialog), (std::vector<int>{1}));
    NextItem(true);
    QCoreApplication::sendPostedEvents(&dialog);
    EXPECT_EQ(Selected(dialog), (std::vector<int>{2}));

    // With following turned off, the advance still happens, but the selection stays on row 2.
    store::AppSettings().playlist_follow = false;
    NextItem(true);
    QCoreApplication::sendPostedEvents(&dialog);
    EXPECT_EQ(Selected(dialog), (std::vector<int>{2})) << "following is off";
}

TEST_F(PlaylistDialogTest, AClosedManagerIsNoLongerTold) {
    { PlaylistDialog dialog(ui); }
    NotifyPlaylistDialog();  // must not reach the destroyed dialog
    // Processing events delivers anything the notice posted; the test passes as long as nothing
    // touches the destroyed dialog.
    QCoreApplication::processEvents();
    SUCCEED();
}

}  // namespace
}  // namespace lumen::playlist
