/*
 * Tests playback navigation over the shared playlist: PlayItem, NextItem, PreviousItem,
 * MoveByTracks, shuffle and repeat modes, and the busy guard against nested calls. The fixture
 * sets each PlaylistHooks callback to a lambda that records opened entries and named events, so
 * each test checks which side effects happened and in what order. open_media fails for names
 * starting with "bad". The options point at fixture fields, so a test changes shuffle, repeat,
 * auto-advance or announce by plain assignment. Speech is queued until a test drains it, and a
 * ShuffleChanged subscription records "check" or "uncheck".
 */
#include "playlist/playlist.h"

#include <gtest/gtest.h>

#include <set>

#include "base/event_hub.h"
#include "base/player_events.h"
#include "base/text_table.h"
#include "playlist/playlist_manager.h"
#include "speech/speech_output.h"
#include "speech/speech_queue.h"
#include "support/speech_recorder.h"

namespace lumen::playlist {
namespace {

using RecordingSpeech = lumen::testing::SpeechRecorder;

// A queue of entries named by what happens when they are opened: "bad*" fail to open.
class PlaylistTest : public ::testing::Test {
protected:
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        ResetPlaylist();
        SetPlaylistOptions({&shuffle, &repeat, &auto_advance, &announce});
        PlaylistHooks hooks;
        hooks.open_media = [this](const std::string& entry) {
            opened.push_back(entry);
            // rfind with position 0 tests for a "bad" prefix. loaded keeps the result of the last
            // open so that stream_loaded and engine_position can report it.
            loaded = entry.rfind("bad", 0) != 0;
            return loaded;
        };
        hooks.stream_loaded = [this] { return loaded; };
        hooks.pause_now = [this] { events.push_back("pause"); };
        hooks.stop = [this] {
            events.push_back("stop");
            loaded = false;
        };
        hooks.save_remembered_position = [this] { events.push_back("remember " + CurrentEntry()); };
        hooks.add_recent_file = [this](const std::string& e) { events.push_back("recent " + e); };
        hooks.announce_track = [this](const std::string& e) { events.push_back("announce " + e); };
        // Reports -1 while nothing is loaded, otherwise the position the test sets.
        hooks.engine_position = [this] { return loaded ? position : -1.0; };
        hooks.engine_set_position = [this](double s) {
            events.push_back("seek " + std::to_string(static_cast<int>(s)));
        };
        hooks.save_settings = [this] { events.push_back("save"); };
        SetPlaylistHooks(std::move(hooks));
        // Kept in a field so the subscription lasts for the whole test.
        shuffle_check = lumen::events::Subscribe<lumen::events::ShuffleChanged>(
            [this](const lumen::events::ShuffleChanged& changed) {
                events.push_back(changed.on ? "check" : "uncheck");
            });
        speech::InitSpeechQueue([] {}, &speech_output);
    }
    void TearDown() override {
        speech::ShutdownSpeechQueue();
        // Options and hooks are cleared before the fixture fields they point at and capture are
        // destroyed.
        SetPlaylistOptions({});
        SetPlaylistHooks({});
        ResetPlaylist();
    }
    // Forgets what ReplacePlaylist caused, so checks see only what the test does next.
    void Load(std::vector<std::string> entries) {
        ReplacePlaylist(std::move(entries));
        opened.clear();
        events.clear();
    }

    bool shuffle = false;
    int repeat = 0;
    bool auto_advance = true;
    bool announce = false;
    bool loaded = false;
    double position = 0;
    std::vector<std::string> opened;
    std::vector<std::string> events;
    lumen::events::Subscription shuffle_check;
    RecordingSpeech speech_output;
};

TEST_F(PlaylistTest, FailingEntriesAreSkippedTenAttemptsAtMost) {
    Load({"bad1", "bad2", "bad3", "good4", "good5"});
    // Each failed open moves on to the next entry until "good4" opens. The busy flag is clear
    // again afterwards.
    PlayItem(0);
    EXPECT_EQ(opened, (std::vector<std::string>{"bad1", "bad2", "bad3", "good4"}));
    EXPECT_EQ(Playlist().current, 3);
    EXPECT_FALSE(Playlist().busy);

    // With eleven failures in a row, attempts stop after ten, at indices 0 to 9. Current is left
    // at 9.
    std::vector<std::string> eleven(11, "bad");
    eleven.push_back("good");
    Load(eleven);
    PlayItem(0);
    EXPECT_EQ(opened.size(), 10u);
    EXPECT_EQ(Playlist().current, 9) << "names the entry that failed last";
    EXPECT_FALSE(Playlist().busy);

    // A single failing entry is tried once.
    Load({"bad"});
    PlayItem(0);
    EXPECT_EQ(opened.size(), 1u);
    // Out of range does nothing.
    PlayItem(5);
    PlayItem(-1);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(PlaylistTest, SuccessAddsRecentPausesWhenAskedAndAnnounces) {
    Load({"a", "b"});
    announce = true;
    // false asks for a pause after loading: recent, then pause, then announce. There is no
    // "remember", because nothing was current before.
    PlayItem(0, false);
    EXPECT_EQ(events, (std::vector<std::string>{"recent a", "pause", "announce a"}));
    events.clear();
    // Before switching, the position of the outgoing entry "a" is remembered.
    PlayItem(1);
    EXPECT_EQ(events, (std::vector<std::string>{"remember a", "recent b", "announce b"}));
}

TEST_F(PlaylistTest, NoAnnouncementWhereTheManagerShowsTheEntry) {
    Load({"a", "b"});
    announce = true;
    bool shown_in_manager = true;
    // While the callback returns true, no track is announced.
    SetPlaylistDialogShowsCurrentEntry([&] { return shown_in_manager; });
    PlayItem(0);
    EXPECT_EQ(events, (std::vector<std::string>{"recent a"}));
    events.clear();
    shown_in_manager = false;
    PlayItem(1);
    EXPECT_EQ(events, (std::vector<std::string>{"remember a", "recent b", "announce b"}));
    SetPlaylistDialogShowsCurrentEntry({});
}

TEST_F(PlaylistTest, NextByRepeatMode) {
    struct Case {
        int repeat;
        int current;
        std::vector<std::string> opened;
        std::vector<std::string> events_contain;
    };
    // Repeat mode 1 replays the current entry and 2 wraps past the end. 0 stops at the last entry
    // and opens nothing, and otherwise moves on one.
    const Case cases[] = {
        {1, 1, {"b"}, {}},     // repeat track replays the current entry
        {2, 2, {"a"}, {}},     // repeat all wraps to the first
        {0, 2, {}, {"stop"}},  // repeat off stops at the end
        {0, 0, {"b"}, {}},
    };
    for (const Case& c : cases) {
        Load({"a", "b", "c"});
        Playlist().current = c.current;
        repeat = c.repeat;
        NextItem();
        EXPECT_EQ(opened, c.opened) << "repeat " << c.repeat << " at " << c.current;
        for (const auto& e : c.events_contain)
            EXPECT_NE(std::find(events.begin(), events.end(), e), events.end());
    }
}

TEST_F(PlaylistTest, ShuffleNeverRepeatsTheCurrentEntry) {
    shuffle = true;
    Load({"a", "b"});
    PlayItem(0);
    // With two entries and the current one never repeated, the eleven opens must alternate
    // strictly.
    for (int i = 0; i < 10; ++i) NextItem();
    EXPECT_EQ(opened,
              (std::vector<std::string>{"a", "b", "a", "b", "a", "b", "a", "b", "a", "b", "a"}));
    // One entry: like shuffle off.
    Load({"only"});
    PlayItem(0);
    NextItem();
    EXPECT_EQ(opened, std::vector<std::string>{"only"});
    EXPECT_EQ(events.back(), "stop");
    // Many entries: every one but the current can follow.
    Load({"a", "b", "c", "d"});
    PlayItem(0);
    std::set<std::string> seen;
    // Over 200 steps on four entries, no step repeats the previous entry and all four are reached.
    for (int i = 0; i < 200; ++i) {
        std::string before = CurrentEntry();
        NextItem();
        ASSERT_NE(CurrentEntry(), before);
        seen.insert(CurrentEntry());
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(PlaylistTest, PreviousRestartsAfterThreeSeconds) {
    Load({"a", "b", "c"});
    PlayItem(1);
    // At 3.5 seconds in, PreviousItem only seeks the current entry back to 0. At 2.0 seconds it
    // goes to the previous entry. At entry 0 it reloads "a".
    position = 3.5;
    events.clear();
    PreviousItem();
    EXPECT_EQ(events, std::vector<std::string>{"seek 0"});
    EXPECT_EQ(Playlist().current, 1);
    position = 2.0;
    PreviousItem();
    EXPECT_EQ(CurrentEntry(), "a");
    PreviousItem();
    EXPECT_EQ(CurrentEntry(), "a");
    EXPECT_EQ(opened.back(), "a") << "entry 0 is reloaded";
}

TEST_F(PlaylistTest, MoveByTracksClamps) {
    Load({"0", "1", "2", "3", "4", "5"});
    PlayItem(2);
    // The move from 2 by 10 stops at the last index, 5, and by -5 it reaches 0. From 0, -1 clamps
    // to 0, which is already current, so nothing is opened.
    MoveByTracks(10);
    EXPECT_EQ(Playlist().current, 5);
    MoveByTracks(-5);
    EXPECT_EQ(Playlist().current, 0);
    opened.clear();
    MoveByTracks(-1);
    EXPECT_TRUE(opened.empty()) << "same target: nothing happens";
}

TEST_F(PlaylistTest, EndOfTrackWithAutoAdvanceOffLoadsTheNextPaused) {
    auto_advance = false;
    // The parameter is 1 with auto-advance and repeat both off, and 0 once repeat is "all". Here
    // it is 1, so NextItem gets false and loads "b" paused.
    EXPECT_EQ(EndOfTrackParameter(), 1);
    repeat = 2;
    EXPECT_EQ(EndOfTrackParameter(), 0);
    repeat = 0;
    Load({"a", "b"});
    PlayItem(0);
    events.clear();
    NextItem(EndOfTrackParameter() == 0);
    EXPECT_EQ(CurrentEntry(), "b");
    EXPECT_NE(std::find(events.begin(), events.end(), "pause"), events.end());
}

TEST_F(PlaylistTest, ShuffleAndRepeatToggleSpeakAndSave) {
    // Shuffle on, then repeat goes 0 to 1 to 2 to 0, then shuffle off. That is five changes: each
    // saves settings and queues a phrase, and the drain joins them into one text.
    ToggleShuffle();
    EXPECT_TRUE(shuffle);
    CycleRepeatMode();
    CycleRepeatMode();
    CycleRepeatMode();
    EXPECT_EQ(repeat, 0);
    ToggleShuffle();
    speech::DrainSpeechQueue();
    EXPECT_EQ(speech_output.said,
              std::vector<std::string>{"Shuffle on, Repeat track, Repeat all, Repeat off, "
                                       "Shuffle off"});
    EXPECT_EQ(std::count(events.begin(), events.end(), "save"), 5);
    EXPECT_EQ(events.front(), "check");
}

TEST_F(PlaylistTest, ReentryWhileBusyIsIgnored) {
    Load({"a", "b"});
    PlaylistHooks hooks;
    int nested = 0;
    // Calls made while the open is in progress are ignored because the playlist is busy. So the
    // hook runs once and current stays 0.
    hooks.open_media = [&](const std::string&) {
        ++nested;
        PlayItem(1);  // a message arriving during the open
        NextItem();
        return true;
    };
    SetPlaylistHooks(hooks);
    PlayItem(0);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(Playlist().current, 0);
}

}  // namespace
}  // namespace lumen::playlist
