/*
 * Drives the now-playing queries, such as state, position, length, kind and active engine, over
 * real playback on the silent output device. The fixture resets the player and plugs in a fake UI.
 * It starts the output and writes a two-second sine WAV before each test, then stops the output
 * and clears the ports and media state afterwards. The tests check the empty state, run one open,
 * pause, seek, stop and close sequence for each tempo engine, and check that kind and live are
 * read straight from the media state.
 */
#include "playback/now_playing.h"

#include <gtest/gtest.h>

#include "base/text_table.h"
#include "playback/audio_output.h"
#include "playback/media_state.h"
#include "playback/open_media.h"
#include "playback/playback_ports.h"
#include "playback/transport.h"
#include "playlist/playlist.h"
#include "store/settings_file.h"
#include "support/fake_shell.h"
#include "support/fresh_player.h"
#include "support/temp_folder.h"
#include "support/wav_writer.h"
#include "tempo/tempo_processor.h"

namespace lumen::playback {
namespace {

// The facade over real playback on the silent device.
class NowPlayingTest : public ::testing::Test {
protected:
    void SetUp() override {
        lumen::testing::ResetPlayer();
        Ports().ui = &ui;
        ASSERT_TRUE(StartOutput());
        // The two-second file that every test opens.
        lumen::testing::WriteSineWav(file, 2.0);
    }
    void TearDown() override {
        StopOutput();
        // The ports are cleared only after the output has stopped, so nothing calls into the fake
        // UI once it is gone.
        Ports() = {};
        ResetMediaState();
    }
    lumen::testing::FakeUi ui;
    lumen::testing::TempFolder folder;
    // This is initialized from folder, which works only because folder is declared above it.
    std::string file = (folder / "two.wav").string();
};

TEST_F(NowPlayingTest, NothingOpen) {
    EXPECT_EQ(PlayedStream(), 0u);
    EXPECT_FALSE(HasStream());
    EXPECT_FALSE(IsLive());
    EXPECT_FALSE(IsVideo());
    EXPECT_EQ(CurrentMediaKind(), MediaKind::kNone);
    EXPECT_EQ(ActiveEngine(), nullptr);
    EXPECT_EQ(CurrentPositionSeconds(), 0.0);
    EXPECT_EQ(CurrentLengthSeconds(), 0.0);
    EXPECT_EQ(CurrentPlayState(), PlayState::kStopped);
    // Seeking with no stream open leaves the position at 0.
    SetEnginePosition(5.0);  // nothing to move: harmless
    EXPECT_EQ(CurrentPositionSeconds(), 0.0);
}

TEST_F(NowPlayingTest, EveryEngineAnswersTheSameWay) {
    for (int algorithm : {tempo::kSoundTouch, tempo::kSpeedy, tempo::kSignalsmith}) {
        SCOPED_TRACE(algorithm);
        store::AppSettings().tempo_algorithm = algorithm;
        // Each pass opens the file with one engine and closes it at the end, so the next engine
        // starts from nothing open.
        ASSERT_TRUE(OpenMedia(file));
        EXPECT_TRUE(HasStream());
        EXPECT_EQ(PlayedStream(), Media().output_stream);
        ASSERT_NE(ActiveEngine(), nullptr);
        EXPECT_EQ(ActiveEngine()->Kind(), algorithm);
        EXPECT_EQ(CurrentMediaKind(), MediaKind::kAudio);
        EXPECT_NEAR(CurrentLengthSeconds(), 2.0, 0.01);
        // A successful open starts playing at once.
        EXPECT_EQ(CurrentPlayState(), PlayState::kPlaying);

        Pause();
        EXPECT_EQ(CurrentPlayState(), PlayState::kPaused);
        SetEnginePosition(1.0);  // paused, so the position stays where it was put
        EXPECT_NEAR(CurrentPositionSeconds(), 1.0, 0.01);
        Stop();
        EXPECT_EQ(CurrentPlayState(), PlayState::kStopped);
        // Stop rewinds to the start but keeps the stream, unlike CloseAudio below.
        EXPECT_TRUE(HasStream()) << "a stopped file stays open at its start";
        EXPECT_NEAR(CurrentPositionSeconds(), 0.0, 0.05);

        // Closing drops the stream and the engine and brings the length back to 0.
        CloseAudio();
        EXPECT_FALSE(HasStream());
        EXPECT_EQ(ActiveEngine(), nullptr);
        EXPECT_EQ(CurrentLengthSeconds(), 0.0);
    }
}

TEST_F(NowPlayingTest, KindAndLiveComeFromWhatWasOpened) {
    Media().kind = MediaKind::kVideo;
    EXPECT_TRUE(IsVideo());
    Media().kind = MediaKind::kAudio;
    EXPECT_FALSE(IsVideo());
    Media().live = true;
    EXPECT_TRUE(IsLive());
}

}  // namespace
}  // namespace lumen::playback
