/*
 * Tests the playlist manager's editing of the shared playlist: removing, moving, inserting and
 * pasting entries while the current index stays on its entry. It also covers saving to M3U, the
 * save dialog's filters, the dialog listener and the command route that opens the manager.
 * Playlist state is global, so SetUp and TearDown both call ResetPlaylist. SetUp also builds the
 * English text tables, points the options at plain advancing, and sends speech through a queue
 * whose callback drains it into RecordingSpeech straight away, so spoken feedback can be compared
 * as a list. TearDown also clears the dialog listener so no test's lambda outlives it.
 */
#include "playlist/playlist_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/command_ids.h"
#include "base/entry_name.h"
#include "base/text_table.h"
#include "playlist/playlist.h"
#include "shell/playback_routes.h"
#include "shell/switchboard.h"
#include "speech/speech_output.h"
#include "speech/speech_queue.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"

namespace lumen::playlist {
namespace {

using Entries = std::vector<std::string>;

// Records each spoken text in order and ignores Say's flag, so tests can compare everything said
// as a vector.
class RecordingSpeech : public speech::SpeechOutput {
public:
    void Stop() override {}
    void Say(const std::string& text, bool) override { said.push_back(text); }
    std::vector<std::string> said;
};

class PlaylistManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        ResetPlaylist();
        // Plain advancing: no shuffle or repeat left over from another test.
        static bool shuffle = false, auto_advance = true, announce = false;
        static int repeat = 0;
        SetPlaylistOptions({&shuffle, &repeat, &auto_advance, &announce});
        // The queue's callback drains it at once, so each announcement is in said by the time the
        // call that made it returns.
        speech::InitSpeechQueue([] { speech::DrainSpeechQueue(); }, &speech_output);
    }
    void TearDown() override {
        speech::ShutdownSpeechQueue();
        SetPlaylistDialogListener({});
        ResetPlaylist();
    }
    // Entries "a" .. in order, `current` loaded.
    static void Load(int count, int current) {
        Entries entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(std::string(1, static_cast<char>('a' + i)));
        ReplacePlaylist(entries);
        Playlist().current = current;
    }

    RecordingSpeech speech_output;
};

TEST(PlaylistLineTest, NumberAndFileName) {
    EXPECT_EQ(EntryFileName("/music/album/01 Song.flac"), "01 Song.flac");
    EXPECT_EQ(EntryFileName("C:\\Music\\b.mp3"), "b.mp3");
    EXPECT_EQ(EntryFileName("http://radio.example/live"), "live");
    EXPECT_EQ(EntryFileName("plain.mp3"), "plain.mp3");
    EXPECT_EQ(PlaylistLine(0, "/m/x.mp3"), "1. x.mp3");
    EXPECT_EQ(PlaylistLine(11, "y"), "12. y");
    // This test is outside the fixture, so it resets the playlist itself before and after, to
    // neither see nor leave state for other tests.
    ResetPlaylist();
    ReplacePlaylist({"/a/one.mp3", "two.ogg"});
    EXPECT_EQ(PlaylistLines(), (Entries{"1. one.mp3", "2. two.ogg"}));
    ResetPlaylist();
}

TEST_F(PlaylistManagerTest, RemovingThePlayingEntryLeavesNoCurrentAndNextStartsAtZero) {
    Load(4, 2);
    // The return value is the line to select afterwards. Index 2 still exists because "d" moved
    // into it.
    EXPECT_EQ(RemoveEntries({2}), 2);
    EXPECT_EQ(Playlist().entries, (Entries{"a", "b", "d"}));
    // Removing the playing entry leaves no current entry. NextItem then starts from index 0, which
    // the hook below records as "a".
    EXPECT_EQ(Playlist().current, -1);
    EXPECT_EQ(speech_output.said, (Entries{"1 removed"}));

    std::vector<std::string> opened;
    PlaylistHooks hooks;
    hooks.open_media = [&opened](const std::string& e) {
        opened.push_back(e);
        return true;
    };
    // The hook captures the local opened. The hooks and options are cleared before the check so
    // nothing still refers to it after this test.
    SetPlaylistHooks(std::move(hooks));
    NextItem(true);
    SetPlaylistHooks({});
    SetPlaylistOptions({});
    EXPECT_EQ(opened, (Entries{"a"}));
}

TEST_F(PlaylistManagerTest, RemovingAboveThePlayingEntryKeepsItCurrent) {
    Load(6, 4);
    // The selection is taken as the distinct indices 0, 1 and 3, so "a", "b" and "d" go and one
    // announcement counts three. Three entries above "e" were removed, so current moves from 4 to
    // 1. The returned selection is 0.
    EXPECT_EQ(RemoveEntries({3, 0, 1, 3}), 0) << "unordered, with a duplicate";
    EXPECT_EQ(Playlist().entries, (Entries{"c", "e", "f"}));
    EXPECT_EQ(Playlist().current, 1);
    EXPECT_EQ(CurrentEntry(), "e");
    EXPECT_EQ(speech_output.said, (Entries{"3 removed"}));
}

TEST_F(PlaylistManagerTest, RemovingAtTheEndSelectsTheNewLastLine) {
    Load(4, 0);
    // Removing indices 2 and 3 of four leaves indices 0 and 1. Index 2 no longer exists, so the
    // new last line, 1, is selected.
    EXPECT_EQ(RemoveEntries({2, 3}), 1);
    EXPECT_EQ(Playlist().current, 0);
    Load(1, 0);
    EXPECT_EQ(RemoveEntries({0}), -1) << "nothing left to select";
    EXPECT_TRUE(Playlist().entries.empty());
}

TEST_F(PlaylistManagerTest, RemovingWithoutASelectionDoesNothing) {
    Load(3, 1);
    // An empty selection, or one holding only out-of-range indices such as 7 and -1, changes
    // nothing and says nothing.
    EXPECT_FALSE(RemoveEntries({}));
    EXPECT_FALSE(RemoveEntries({7, -1}));
    EXPECT_EQ(Playlist().entries.size(), 3u);
    EXPECT_TRUE(speech_output.said.empty());
}

TEST_F(PlaylistManagerTest, MovingThePlayingEntryUpTwiceKeepsItCurrent) {
    Load(5, 3);
    // The result holds the moved selection and the line to focus, so the dialog can keep the same
    // entries selected.
    auto moved = MoveEntriesUp({3});
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->selected, (std::vector<int>{2}));
    EXPECT_EQ(moved->focused, 2);
    // The second move takes "d" from 2 to 1, and current follows it to 1.
    moved = MoveEntriesUp(moved->selected);
    ASSERT_TRUE(moved);
    EXPECT_EQ(Playlist().entries, (Entries{"a", "d", "b", "c", "e"}));
    EXPECT_EQ(Playlist().current, 1);
    EXPECT_EQ(CurrentEntry(), "d");
}

TEST_F(PlaylistManagerTest, TheCurrentIndexFollowsAnEntryThatIsPushedAside) {
    Load(4, 1);
    // "c" moving above "b" pushes the playing "b" from 1 to 2, and current follows it.
    ASSERT_TRUE(MoveEntriesUp({2}));  // c passes b, the playing one
    EXPECT_EQ(Playlist().entries, (Entries{"a", "c", "b", "d"}));
    EXPECT_EQ(CurrentEntry(), "b");
    ASSERT_TRUE(MoveEntriesDown({1}));  // c goes back down past b
    EXPECT_EQ(Playlist().entries, (Entries{"a", "b", "c", "d"}));
    EXPECT_EQ(CurrentEntry(), "b");
}

TEST_F(PlaylistManagerTest, MovingABlockOfThreeDownKeepsAllThreeSelected) {
    Load(6, 2);
    // The indices are sorted into the block 1..3 ("b", "c", "d"), which moves down one place, so
    // "e" drops in above it. The playing "c" goes from 2 to 3, and focus goes to the block's lower
    // end, 4.
    auto moved = MoveEntriesDown({3, 1, 2});
    ASSERT_TRUE(moved);
    EXPECT_EQ(Playlist().entries, (Entries{"a", "e", "b", "c", "d", "f"}));
    EXPECT_EQ(moved->selected, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(moved->focused, 4) << "the leading edge of the block";
    EXPECT_EQ(CurrentEntry(), "c");
    // In "a e b c d f", indices 1 and 3 are "e" and "c". Each moves up one, to 0 and 2, and the
    // gap between them stays. Focus is the upper end, 0.
    moved = MoveEntriesUp({1, 3});  // a block with a gap moves as it is
    ASSERT_TRUE(moved);
    EXPECT_EQ(Playlist().entries, (Entries{"e", "a", "c", "b", "d", "f"}));
    EXPECT_EQ(moved->selected, (std::vector<int>{0, 2}));
    EXPECT_EQ(moved->focused, 0);
}

TEST_F(PlaylistManagerTest, MovingPastEitherEndDoesNothing) {
    Load(3, 0);
    EXPECT_FALSE(MoveEntriesUp({0}));
    // If any selected entry is already at the edge, the whole move is refused, even though index 2
    // could move up.
    EXPECT_FALSE(MoveEntriesUp({0, 2}));
    EXPECT_FALSE(MoveEntriesDown({2}));
    EXPECT_FALSE(MoveEntriesDown({}));
    EXPECT_FALSE(MoveEntriesUp({}));
    EXPECT_EQ(Playlist().entries, (Entries{"a", "b", "c"}));
    EXPECT_EQ(Playlist().current, 0);
}

TEST_F(PlaylistManagerTest, PastingAfterLineThreeShiftsTheCurrentIndex) {
    Load(7, 5);
    ClipboardData clipboard;
    clipboard.text = "  http://one.example/a.mp3\r\n\r\n\thttps://two.example/live  \n";
    EXPECT_EQ(PasteEntries(clipboard, 2), 3) << "lines 4 and 5, counted from 1";
    EXPECT_EQ(Playlist().entries, (Entries{"a", "b", "c", "http://one.example/a.mp3",
                                           "https://two.example/live", "d", "e", "f", "g"}));
    EXPECT_EQ(Playlist().current, 7);
    EXPECT_EQ(CurrentEntry(), "f");
    EXPECT_EQ(speech_output.said, (Entries{"2 files pasted"}));
}

TEST_F(PlaylistManagerTest, PastingWithoutAFocusedLineAppends) {
    Load(2, 1);
    // Unlike pasting, InsertEntries puts entries before the given index. An index of -1 or past
    // the end appends, and the return is the index used. Appends leave current at 1, but the
    // insert at 0 below moves "b" to 2.
    EXPECT_EQ(InsertEntries({"x"}, -1), 2);
    EXPECT_EQ(InsertEntries({"y"}, 99), 3);
    EXPECT_EQ(Playlist().entries, (Entries{"a", "b", "x", "y"}));
    EXPECT_EQ(Playlist().current, 1);
    EXPECT_EQ(InsertEntries({"z"}, 0), 1) << "before the playing entry";
    EXPECT_EQ(CurrentEntry(), "b");
}

TEST_F(PlaylistManagerTest, PastingNothingUsableSaysNothing) {
    Load(2, 0);
    ClipboardData clipboard;
    // Neither line is usable: ftp is not accepted, and the absolute path does not exist.
    clipboard.text = "ftp://files.example/a.mp3\n/no/such/file.mp3\n";
    EXPECT_FALSE(PasteEntries(clipboard, 0));
    EXPECT_EQ(Playlist().entries.size(), 2u);
    EXPECT_TRUE(speech_output.said.empty());
}

TEST_F(PlaylistManagerTest, PastingCopiedFilesTakesSupportedOnes) {
    lumen::testing::TempFolder folder;
    const std::string song = (folder / "song.mp3").string();
    const std::string notes = (folder / "notes.txt").string();
    std::ofstream(song) << "x";
    std::ofstream(notes) << "x";
    Load(1, 0);
    ClipboardData clipboard;
    clipboard.files = {notes, song};
    clipboard.text = "http://ignored.example/";  // the file list wins
    EXPECT_EQ(PasteEntries(clipboard, 0), 1);
    EXPECT_EQ(Playlist().entries, (Entries{"a", song}));
}

TEST_F(PlaylistManagerTest, SavingAnEmptyQueueOnlyReportsIt) {
    lumen::testing::FakeUi ui;
    bool asked = false;
    // The callback stands for the file chooser. With an empty playlist it is never called, and
    // only a message is shown.
    SavePlaylist(ui, [&asked] {
        asked = true;
        return std::string("/tmp/unused.m3u");
    });
    EXPECT_FALSE(asked);
    EXPECT_EQ(ui.messages, (Entries{"Save Playlist: Playlist is empty."}));
}

TEST_F(PlaylistManagerTest, SavingWritesM3uAndSaysSo) {
    lumen::testing::TempFolder folder;
    const std::string path = (folder / "mine.m3u8").string();
    ReplacePlaylist({"/music/a.mp3", "http://radio.example/live"});
    lumen::testing::FakeUi ui;
    // An empty path from the chooser means cancelled: nothing is written, spoken or shown.
    SavePlaylist(ui, [] { return std::string(); });  // cancelled
    EXPECT_TRUE(speech_output.said.empty());
    SavePlaylist(ui, [&path] { return path; });
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(speech_output.said, (Entries{"Playlist saved"}));
    std::ifstream in(path, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), {}};
    // The file uses the same byte layout as WritePlaylistFile: byte-order mark, "#EXTM3U", then
    // CRLF after each entry.
    EXPECT_EQ(content, "\xEF\xBB\xBF#EXTM3U\r\n/music/a.mp3\r\nhttp://radio.example/live\r\n");
}

TEST_F(PlaylistManagerTest, AFileThatCannotBeWrittenIsAnError) {
    lumen::testing::TempFolder folder;
    ReplacePlaylist({"/music/a.mp3"});
    lumen::testing::FakeUi ui;
    // Two missing parent folders make the write fail. This is reported as a message, with no
    // speech.
    const std::string path = (folder / "missing" / "folder" / "x.m3u").string();
    SavePlaylist(ui, [&path] { return path; });
    EXPECT_EQ(ui.messages, (Entries{"Error: Failed to save playlist."}));
    EXPECT_TRUE(speech_output.said.empty());
}

TEST_F(PlaylistManagerTest, SaveDialogFiltersAndDefaultName) {
    EXPECT_EQ(SavePlaylistFilters(),
              (Entries{"M3U Playlist (*.m3u)", "M3U8 Playlist (*.m3u8)", "All Files (*.*)"}));
    EXPECT_STREQ(kDefaultPlaylistName, "playlist.m3u");
}

TEST_F(PlaylistManagerTest, PlayingAnotherEntryReachesTheOpenManagerOnly) {
    NotifyPlaylistDialog();  // none open: nothing happens
    int notified = 0;
    SetPlaylistDialogListener([&notified] { ++notified; });
    NotifyPlaylistDialog();
    EXPECT_EQ(notified, 1);
    SetPlaylistDialogListener({});
    NotifyPlaylistDialog();
    EXPECT_EQ(notified, 1);
}

TEST_F(PlaylistManagerTest, FollowedLineNeedsFollowingAndACurrentEntry) {
    // FollowedLine gives the current index only when its argument is true and there is a current
    // entry. Otherwise it gives -1.
    Load(3, -1);
    EXPECT_EQ(FollowedLine(true), -1);
    Playlist().current = 2;
    EXPECT_EQ(FollowedLine(true), 2);
    EXPECT_EQ(FollowedLine(false), -1);
}

TEST(PlaylistManagerRouteTest, CtrlPCommandOpensTheManager) {
    Switchboard switchboard;
    lumen::testing::FakeUi ui;
    RegisterPlaybackRoutes(switchboard, ui);
    // Command returns true when a route takes the command, and FakeUi records the one dialog it
    // was asked to open.
    EXPECT_TRUE(switchboard.Command(cmd::kPlaylist));
    EXPECT_EQ(ui.dialogs, std::vector<DialogId>{DialogId::kPlaylistManager});
}

}  // namespace
}  // namespace lumen::playlist
