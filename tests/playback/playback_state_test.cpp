/*
 * Tests how the playback queue and position are saved to and restored from an INI document.
 * WritePlaybackState takes the global playlist and the Settings and fills the "State" and
 * "Playlist" sections. ReadPlaybackState turns a parsed document back into a SavedState of
 * entries, current index and position. Round trips pass through Serialize and Parse, so the text
 * form is exercised as well.
 */
#include "playback/playback_state.h"

#include <gtest/gtest.h>

#include "playlist/playlist.h"
#include "store/settings.h"

namespace lumen::store {
namespace {

class PlaybackStateTest : public ::testing::Test {
protected:
    // The playlist is global, so it is reset on both sides to keep one test's queue out of the
    // next.
    void SetUp() override { playlist::ResetPlaylist(); }
    void TearDown() override { playlist::ResetPlaylist(); }
    // Default-constructed; the last test relies on remember_state starting out false.
    Settings settings;
};

TEST_F(PlaybackStateTest, QueueAndCurrentEntryRoundTrip) {
    settings.remember_state = true;
    playlist::ReplacePlaylist({"/m/one.mp3", "/m/two.flac", "http://radio.example/s"});
    playlist::Playlist().current = 1;
    // The stale Track7 key must disappear: writing replaces the whole Playlist section rather than
    // merging into it.
    IniDocument ini = IniDocument::Parse("[Playlist]\nTrack7=/stale.mp3\n");
    WritePlaybackState(ini, settings);
    EXPECT_EQ(ini.Keys("Playlist"), (std::vector<std::string>{"Track0", "Track1", "Track2"}));
    EXPECT_EQ(ini.Get("State", "TrackCount"), "3");
    EXPECT_EQ(ini.Get("State", "CurrentTrack"), "1");
    EXPECT_EQ(ini.Get("State", "LastFile"), "/m/two.flac");
    // Positions are written with two decimals, unlike the bare "0" written when remembering is
    // off.
    EXPECT_EQ(ini.Get("State", "LastPosition"), "0.00") << "no engine is running here";

    ini.Set("State", "LastPosition", "75.50");
    SavedState state = ReadPlaybackState(IniDocument::Parse(ini.Serialize()), settings);
    EXPECT_EQ(state.entries, playlist::Playlist().entries);
    EXPECT_EQ(state.current, 1);
    EXPECT_DOUBLE_EQ(state.position, 75.5);
}

TEST_F(PlaybackStateTest, RestoreRules) {
    settings.remember_state = true;
    struct Case {
        const char* ini;
        std::vector<std::string> entries;
        int current;
    };
    // In case one, CurrentTrack 7 lies past the three entries and falls back to 0. In case two,
    // the empty Track1 and the missing Track2 are dropped, and current 1 then names d in the
    // compacted list. In case three, with no queue, LastFile alone becomes a one-entry queue at
    // index 0. An empty LastFile or an empty document gives no entries and current -1.
    const Case cases[] = {
        {"[State]\nTrackCount=3\nCurrentTrack=7\n[Playlist]\nTrack0=a\nTrack1=b\nTrack2=c\n",
         {"a", "b", "c"},
         0},
        {"[State]\nTrackCount=4\nCurrentTrack=1\n[Playlist]\nTrack0=a\nTrack1=\nTrack3=d\n",
         {"a", "d"},
         1},
        {"[State]\nTrackCount=0\nLastFile=/only.mp3\nLastPosition=12\n", {"/only.mp3"}, 0},
        {"[State]\nTrackCount=0\nLastFile=\n", {}, -1},
        {"", {}, -1},
    };
    for (const Case& c : cases) {
        SavedState state = ReadPlaybackState(IniDocument::Parse(c.ini), settings);
        EXPECT_EQ(state.entries, c.entries) << c.ini;
        EXPECT_EQ(state.current, c.current) << c.ini;
    }
    // With remembering off, even a valid document restores nothing.
    settings.remember_state = false;
    EXPECT_TRUE(ReadPlaybackState(IniDocument::Parse(cases[0].ini), settings).entries.empty());
}

// A count far beyond the keys there (or a huge queue) costs only the keys that are there;
// missing numbers are still skipped, and only "Track<n>" as written counts.
TEST_F(PlaybackStateTest, LargeCountsAndQueuesAreReadByTheKeysPresent) {
    settings.remember_state = true;
    // Only TRACK0 and Track5 survive, so the key's case does not reject an entry. Leading zeros,
    // signs, trailing letters and an index equal to the count do. Of the two Track5 lines the
    // first wins, and entries come out in index order.
    SavedState state = ReadPlaybackState(
        IniDocument::Parse("[State]\nTrackCount=2147483647\nCurrentTrack=1\n[Playlist]\n"
                           "Track5=b\nTRACK0=a\nTrack05=no\nTrack+7=no\nTrack9x=no\n"
                           "Track2147483647=no\nTrack5=dup\n"),
        settings);
    EXPECT_EQ(state.entries, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(state.current, 1);

    std::vector<std::string> queue;
    for (int i = 0; i < 100000; ++i) queue.push_back("/music/" + std::to_string(i) + ".mp3");
    playlist::ReplacePlaylist(queue);
    // A 100000-entry queue with its last entry current must round-trip unchanged.
    playlist::Playlist().current = 99999;
    IniDocument ini;
    WritePlaybackState(ini, settings);
    state = ReadPlaybackState(IniDocument::Parse(ini.Serialize()), settings);
    EXPECT_EQ(state.entries, queue);
    EXPECT_EQ(state.current, 99999);
}

TEST_F(PlaybackStateTest, StateOffWritesAnEmptyState) {
    playlist::ReplacePlaylist({"/a.mp3"});
    IniDocument ini = IniDocument::Parse("[Playlist]\nTrack0=/old.mp3\n");
    // With remember_state false the old Playlist key is still wiped, and every State value is
    // written as empty or zero.
    WritePlaybackState(ini, settings);
    EXPECT_TRUE(ini.Keys("Playlist").empty());
    EXPECT_EQ(ini.Get("State", "TrackCount"), "0");
    EXPECT_EQ(ini.Get("State", "CurrentTrack"), "0");
    EXPECT_EQ(ini.Get("State", "LastFile"), "");
    EXPECT_EQ(ini.Get("State", "LastPosition"), "0");
}

}  // namespace
}  // namespace lumen::store
