/*
 * Tests the transport controls. ParseJumpTime is tested on its own. Seek-unit cycling, volume and
 * mute change the global settings and announce through the speech queue. The fixture resets
 * settings and playlist and routes speech to a recorder, and Spoken returns only what was said
 * since its previous call.
 */
#include "playback/transport.h"

#include <gtest/gtest.h>

#include "base/text_table.h"
#include "playlist/playlist.h"
#include "speech/speech_output.h"
#include "speech/speech_queue.h"
#include "store/settings_file.h"
#include "support/speech_recorder.h"

namespace lumen::playback {
namespace {

using Recorder = lumen::testing::SpeechRecorder;

class TransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        store::AppSettings() = store::Settings{};
        playlist::ResetPlaylist();
        speech::InitSpeechQueue([] {}, &recorder);
    }
    void TearDown() override {
        speech::ShutdownSpeechQueue();
        playlist::ResetPlaylist();
    }
    std::vector<std::string> Spoken() {
        recorder.said.clear();
        speech::DrainSpeechQueue();
        return recorder.said;
    }
    Recorder recorder;
};

TEST(JumpTimeTest, Forms) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // Colon-separated fields count as hours, minutes and seconds from the right, with no range
    // checks: "0:90" is 90, and "3:4:5 and more" is 3*3600 + 4*60 + 5 = 11045 with the trailing
    // text ignored. Leading spaces are skipped and a negative number is kept; text with no number
    // gives nullopt.
    for (const Case& c : {Case{"1:02:03", 3723}, Case{"2:30", 150}, Case{"95.5", 95.5},
                          Case{"0:90", 90}, Case{"  12", 12}, Case{"3:4:5 and more", 11045},
                          Case{"abc", std::nullopt}, Case{"", std::nullopt}, Case{"-5", -5}})
        EXPECT_EQ(ParseJumpTime(c.text), c.seconds) << c.text;
}

TEST_F(TransportTest, SeekUnitCyclingHasNoWrapAround) {
    auto& s = store::AppSettings();
    // Only the 5-second unit: both directions keep announcing it.
    CycleSeekUnit(1);
    CycleSeekUnit(-1);
    EXPECT_EQ(Spoken(), std::vector<std::string>{"5 seconds, 5 seconds"});

    // 1 second and 1 track with a one-item playlist: only "1 second" is available.
    s.seek_units = {};
    s.seek_units[0] = true;
    s.seek_units[9] = true;
    s.current_seek = 9;
    playlist::ReplacePlaylist({"/one.mp3"});
    CycleSeekUnit(1);
    EXPECT_EQ(s.current_seek, 0);
    EXPECT_EQ(Spoken(), std::vector<std::string>{"1 second"});

    // With two entries the track unit joins; the last one repeats instead of wrapping.
    playlist::ReplacePlaylist({"/one.mp3", "/two.mp3"});
    CycleSeekUnit(1);
    CycleSeekUnit(1);
    CycleSeekUnit(-1);
    CycleSeekUnit(-1);
    EXPECT_EQ(Spoken(), std::vector<std::string>{"1 track, 1 track, 1 second, 1 second"});

    // Nothing enabled: unit 1, "5 seconds".
    s.seek_units = {};
    CycleSeekUnit(1);
    EXPECT_EQ(s.current_seek, 1);
    EXPECT_EQ(Spoken(), std::vector<std::string>{"5 seconds"});
}

TEST_F(TransportTest, VolumeLimitsAndMute) {
    auto& s = store::AppSettings();
    // Without allow_amplify the ceiling is 1.0; with it the ceiling is 4.0, and negative values
    // clamp to 0.
    SetVolume(1.02f);
    EXPECT_FLOAT_EQ(s.volume, 1.0f);
    s.allow_amplify = true;
    SetVolume(9.0f);
    EXPECT_FLOAT_EQ(s.volume, 4.0f);
    SetVolume(-1.0f);
    EXPECT_FLOAT_EQ(s.volume, 0.0f);
    // With speak_volume off the change to 0.5 is silent, yet mute and unmute are still announced.
    s.speak_volume = false;
    SetVolume(0.5f);
    ToggleMute();
    ToggleMute();
    EXPECT_EQ(Spoken(),
              (std::vector<std::string>{"Volume 100%, Volume 400%, Volume 0%, Muted, Unmuted"}));
    EXPECT_FALSE(Muted());
}

}  // namespace
}  // namespace lumen::playback
