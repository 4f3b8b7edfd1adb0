/*
 * Tests how player snapshots become text: the three status-bar strings from ComposeStatusTexts,
 * the window title from ComposeWindowTitle, and clock strings from playback::FormatTime. The
 * fixture builds the text tables and selects English before each test. It restores English
 * afterwards, because a test that switches language would otherwise change what later tests read.
 */
#include "shell/status_text.h"

#include <gtest/gtest.h>

#include "base/text_table.h"
#include "base/time_format.h"

namespace lumen {
namespace {

class StatusTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
    }
    void TearDown() override { text::SetLanguage("en"); }
};

TEST_F(StatusTextTest, ThreeParts) {
    StatusSnapshot nothing;
    StatusTexts t = ComposeStatusTexts(nothing);
    EXPECT_EQ(t.time, "--:-- / --:--");
    EXPECT_EQ(t.volume, "Vol: 100%");
    EXPECT_EQ(t.state, "Stopped");

    struct Case {
        StatusSnapshot snapshot;
        const char* time;
        const char* volume;
        const char* state;
    };
    StatusSnapshot radio;
    radio.state = PlayState::kPlaying;
    radio.bitrate_kbps = 128;
    // 0.355 is 35.5%, and the expected text shows it rounded up to 36%; the stalled snapshot's 2.5
    // shows as 250%, so volume above 1 is not capped.
    radio.volume = 0.355f;
    StatusSnapshot vbr;
    vbr.state = PlayState::kPaused;
    // 75.9 seconds shows as 1:15, dropping the fraction, and 3725 = 1 h 2 min 5 s gains an hours
    // field as 1:02:05.
    vbr.position = 75.9;
    vbr.length = 3725;
    vbr.bitrate_kbps = 245;
    vbr.variable_bitrate = true;
    vbr.recording = true;
    StatusSnapshot stalled;
    stalled.state = PlayState::kStalled;
    // A stalled snapshot's state text has no state word, only the bitrate.
    stalled.bitrate_kbps = 64;
    stalled.volume = 2.5f;
    StatusSnapshot video;
    video.is_video = true;
    video.video_shown = true;
    video.state = PlayState::kPlaying;
    video.bitrate_kbps = 999;  // not shown for video
    // The default position plus this length gives 0:00 / 1:00, while radio, with no length set,
    // keeps the dashes.
    video.length = 60;
    for (const Case& c : {Case{radio, "--:-- / --:--", "Vol: 36%", "Playing | 128 kbps"},
                          Case{vbr, "1:15 / 1:02:05", "Vol: 100%", "Paused | ~245 kbps VBR | REC"},
                          Case{stalled, "--:-- / --:--", "Vol: 250%", "64 kbps"},
                          Case{video, "0:00 / 1:00", "Vol: 100%", "Playing | Video"}}) {
        StatusTexts texts = ComposeStatusTexts(c.snapshot);
        EXPECT_EQ(texts.time, c.time);
        EXPECT_EQ(texts.volume, c.volume);
        EXPECT_EQ(texts.state, c.state);
    }

    text::SetLanguage("fr");
    // Compared with the table's own French entry, so the check holds whatever the translation
    // reads.
    EXPECT_EQ(ComposeStatusTexts(nothing).state, text::LookUpText("Stopped"));
}

TEST_F(StatusTextTest, WindowTitle) {
    TitleSnapshot s;
    EXPECT_EQ(ComposeWindowTitle(s), "Lumenplayer");
    s.has_current_item = true;
    s.current_entry = "/music/Album/01 Intro.flac";
    EXPECT_EQ(ComposeWindowTitle(s), "Lumenplayer - 01 Intro.flac") << "no tags: the file name";
    s.track_title = "Artist - Intro";
    EXPECT_EQ(ComposeWindowTitle(s), "Lumenplayer - Artist - Intro");
    // A title equal to the "No title" text, here in English and below in French, counts as no
    // title, so the file name is used.
    s.track_title = "No title";
    EXPECT_EQ(ComposeWindowTitle(s), "Lumenplayer - 01 Intro.flac");
    text::SetLanguage("fr");
    s.track_title = text::LookUpText("No title");
    EXPECT_EQ(ComposeWindowTitle(s), "Lumenplayer - 01 Intro.flac");
    s.show_title_in_window = false;
    EXPECT_EQ(ComposeWindowTitle(s), "Lumenplayer");

    TitleSnapshot video;
    video.is_video = true;
    video.has_current_item = true;
    video.current_entry = "/v/clip.mkv";
    EXPECT_EQ(ComposeWindowTitle(video), "Lumenplayer - clip.mkv");
    video.video_title = "A Clip";
    EXPECT_EQ(ComposeWindowTitle(video), "Lumenplayer - A Clip");
}

TEST(TimeFormatTest, MinutesBelowAnHourHoursFromThere) {
    struct Case {
        double seconds;
        const char* text;
    };
    // 59.99 shows as 0:59, so fractions are dropped; 3600 is the first value with an hours field;
    // a negative time shows as 0:00.
    for (const Case& c :
         {Case{0, "0:00"}, Case{59.99, "0:59"}, Case{61, "1:01"}, Case{3599, "59:59"},
          Case{3600, "1:00:00"}, Case{36061, "10:01:01"}, Case{-5, "0:00"}})
        EXPECT_EQ(playback::FormatTime(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace lumen
