// The video engine over the real libmpv, driven through the program's switchboard as the keys
// and menus drive it. The player draws and sounds nowhere (vo=null, ao=null); waits are bounded
// and never measured.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "base/command_ids.h"
#include "base/log.h"
#include "base/text_table.h"
#include "playback/audio_output.h"
#include "playback/media_state.h"
#include "playback/now_playing.h"
#include "playback/open_media.h"
#include "playback/playback_state.h"
#include "playback/transport.h"
#include "playlist/playlist.h"
#include "shell/application.h"
#include "shell/status_text.h"
#include "store/database.h"
#include "store/ini_document.h"
#include "store/settings_file.h"
#include "support/fake_shell.h"
#include "support/fake_video_surface.h"
#include "support/fresh_player.h"
#include "support/speech_recorder.h"
#include "support/temp_folder.h"
#include "support/wav_writer.h"
#include "video/mpv_library.h"
#include "video/player_calls.h"
#include "video/video_engine.h"
#include "video/video_surface.h"
#include "video/video_tracks.h"

namespace lumen::video {
namespace {

namespace fs = std::filesystem;
using lumen::testing::FakeShell;
using lumen::testing::FakeTimers;
using lumen::testing::FakeUi;
using lumen::testing::FakeVideoSurface;
using lumen::testing::ScopedEnv;
using lumen::testing::TempFolder;
using lumen::testing::WriteSineWav;

// The fixture folder comes from the LUMEN_VIDEO_FIXTURE_DIR macro; besides clip.mkv the tests rely
// on the clip.srt beside it and on extra.srt from the same folder.
const fs::path kFixtures = LUMEN_VIDEO_FIXTURE_DIR;
const std::string kClip = (kFixtures / "clip.mkv").string();

// Each test builds a fresh Application wired to fake timers, window, UI and a speech recorder,
// with HOME and XDG_CONFIG_HOME pointed into a temporary folder, so settings and screenshots land
// there.
class VideoEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Player, screen and aspect state are process-wide, so they are reset before each test to
        // keep one test's full screen or aspect choice from leaking into the next.
        lumen::testing::ResetPlayer();
        ResetVideoScreen();
        ResetAspectRatio();
        // The null outputs are chosen before the Application exists, so any player it starts later
        // already draws and sounds nowhere.
        SetVideoOutputsForTesting("null", "null");
        StartLog(home / "video.log");
        ApplicationPorts ports;
        ports.timers = &timers;
        ports.window = &shell;
        ports.ui = &ui;
        ports.speech_output = &speech;
        // The clock is frozen at 1000 ms so nothing time-based in the application depends on when
        // the test runs.
        ports.now_ms = [] { return 1000u; };
        app = std::make_unique<Application>(std::move(ports), store::AppSettings(),
                                            home / "Lumenplayer.ini", home.path());
        // ASSERT in SetUp stops the test before its body runs if the window cannot be set up.
        ASSERT_TRUE(app->InitialiseWindow());
        // The fake surface records every show, resize and pointer call, which the tests read back
        // later.
        SetVideoSurface(&surface);
    }
    void TearDown() override {
        // The player is shut down before the surface is detached and the output torn down, so it
        // never outlives what it draws into.
        app.reset();  // shuts the player down
        SetVideoSurface(nullptr);
        // The output, database, playlist and media state are global and outlive the Application,
        // so they are cleared here as well.
        playback::StopOutput();
        store::CloseDatabase();
        playlist::ResetPlaylist();
        playback::ResetMediaState();
        SetVideoOutputsForTesting("", "");
        StopLog();
    }

    // Handles what the player's thread posts until `done` holds (at most 15 s).
    bool PumpUntil(const std::function<bool()>& done) {
        // The deadline guards against a hung player; polling every 10 ms means the loop returns
        // soon after the condition holds, and no test depends on how long that took.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < give_up) {
            // Work posted by the player's thread runs only here, on the test thread, so `done`
            // sees state only after those posts have been handled.
            app->switchboard().ProcessPosted();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Callers wrap this in ASSERT_TRUE so a player that never reaches the state fails the test
        // instead of hanging it.
        return false;
    }
    std::vector<std::string> Said() {
        // Announcements may arrive as posts from the player's thread, so they are processed before
        // the recorder is read.
        app->switchboard().ProcessPosted();
        // Emptying the recorder means each call returns only what was said since the previous
        // call.
        return std::exchange(speech.said, {});
    }
    // Commands go through the switchboard by id, the same path a key press or menu choice takes.
    void Run(int command) { app->switchboard().Command(command); }
    // Opens the clip through the playlist, as a key or the open dialog would, and waits until
    // the player has it.
    void PlayClip(std::vector<std::string> entries = {kClip}) {
        playlist::ReplacePlaylist(std::move(entries));
        playlist::PlayItem(0, true);
        // Whether the entry is a video is known as soon as PlayItem returns, before the player has
        // loaded anything.
        ASSERT_TRUE(playback::IsVideo());
        // Both duration and position must be above zero, so the file is loaded and already playing
        // before the test continues.
        ASSERT_TRUE(PumpUntil([] { return VideoDuration() > 0 && VideoPosition() > 0; }));
        // Whatever was announced while opening is discarded so each test's speech checks start
        // empty.
        Said();
    }
    StatusTexts Status() { return ComposeStatusTexts(app->CurrentStatus()); }

    // Declaration order matters: home is built before the environment overrides that read its
    // path, and app, declared last, is destroyed before the fakes it points to.
    TempFolder home;
    ScopedEnv home_env{"HOME", home.path().c_str()};
    ScopedEnv config_env{"XDG_CONFIG_HOME", (home / "config").c_str()};
    FakeTimers timers;
    FakeShell shell;
    FakeUi ui;
    FakeVideoSurface surface;
    lumen::testing::SpeechRecorder speech;
    std::unique_ptr<Application> app;
};

TEST_F(VideoEngineTest, AVideoFileOpensInTheWindowAndPlays) {
    PlayClip();
    EXPECT_TRUE(IsVideoEngineStarted());
    EXPECT_EQ(playback::Media().kind, playback::MediaKind::kVideo);
    EXPECT_TRUE(playback::Media().video_shown);
    EXPECT_FALSE(playback::HasStream()) << "no audio stream beside the video";
    EXPECT_TRUE(surface.visible);
    // 854x530 is the size a small window grows to when the surface shows, as the screen tests
    // check case by case.
    EXPECT_EQ(surface.width, 854);
    EXPECT_EQ(surface.height, 530);
    EXPECT_NEAR(playback::CurrentLengthSeconds(), 4.0, 0.1);

    const double start = VideoPosition();
    // The position must advance 0.2 s past where it was to prove that time is really moving, not
    // just that a frame was decoded.
    ASSERT_TRUE(PumpUntil([start] { return VideoPosition() > start + 0.2; })) << "time moves on";
    EXPECT_EQ(playback::CurrentPlayState(), playback::PlayState::kPlaying);
    StatusTexts status = Status();
    // Only the last seven characters are compared, because the elapsed part keeps changing while
    // the clip plays.
    EXPECT_EQ(status.time.substr(status.time.size() - 7), " / 0:04") << status.time;
    EXPECT_EQ(status.state, "Playing | Video");
    EXPECT_EQ(ComposeWindowTitle(app->CurrentTitle()), "Lumenplayer - Test Pattern");

    Run(cmd::kPause);
    ASSERT_TRUE(PumpUntil([] { return VideoIsPaused(); }));
    EXPECT_EQ(Status().state, "Paused | Video");
    Run(cmd::kPlayPause);
    ASSERT_TRUE(PumpUntil([] { return VideoIsPlaying(); }));
    // Play/pause toggles, so two presses from a paused state leave the clip paused again before
    // the seeks.
    Run(cmd::kPlayPause);
    ASSERT_TRUE(PumpUntil([] { return VideoIsPaused(); }));

    // Seeking: a typed time, back to the beginning, then the seek unit (5 seconds) backwards.
    playback::SeekTo(2.5);
    ASSERT_TRUE(PumpUntil([] { return VideoPosition() >= 2.4; })) << VideoPosition();
    Run(cmd::kBeginning);
    ASSERT_TRUE(PumpUntil([] { return VideoPosition() < 0.5; })) << VideoPosition();
    playback::SeekTo(3.0);
    ASSERT_TRUE(PumpUntil([] { return VideoPosition() >= 2.9; }));
    // From 3.0 s a backward seek of the 5-second unit would reach -2.0 s; the player clamps it to
    // the start, so a position below 0.5 is expected.
    Run(cmd::kSeekBackward);
    ASSERT_TRUE(PumpUntil([] { return VideoPosition() < 0.5; })) << VideoPosition();

    // Times are never spoken for a video.
    for (int command : {cmd::kSpeakElapsed, cmd::kSpeakRemaining, cmd::kSpeakTotal}) Run(command);
    EXPECT_TRUE(Said().empty());

    // Volume and mute reach the player.
    playback::SetVolume(0.5f);
    // The volume 0.5 reaches the player as 50 on its 0 to 100 scale, which it reports in this
    // six-decimal form.
    EXPECT_EQ(PlayerString("volume").value_or(""), "50.000000");
    Run(cmd::kMute);
    EXPECT_EQ(PlayerString("mute").value_or(""), "yes");
    Run(cmd::kMute);
    EXPECT_EQ(PlayerString("mute").value_or(""), "no");

    // Stop closes the video: the surface goes and the window has its normal size again.
    Run(cmd::kStop);
    EXPECT_EQ(playback::Media().kind, playback::MediaKind::kNone);
    EXPECT_FALSE(playback::Media().video_shown);
    EXPECT_FALSE(surface.visible);
    // 500x150 is the window's normal size, the same one the screen tests see after hiding.
    EXPECT_EQ(surface.width, 500);
    EXPECT_EQ(surface.height, 150);
    EXPECT_EQ(Status().state, "Stopped");
    EXPECT_EQ(Status().time, "--:-- / --:--");
}

TEST_F(VideoEngineTest, TracksSubtitlesAndAspectAreCycledAndAnnounced) {
    PlayClip();
    struct Case {
        int command;
        std::vector<std::string> said;
    };
    // The cases run in order and each expectation depends on the track, subtitle and aspect state
    // the previous command left behind.
    const Case cases[] = {
        // Two audio tracks: the French one has no title, so its language is said.
        {cmd::kCycleAudioTrack, {"Audio: fra"}},
        {cmd::kCycleAudioTrack, {}},  // no audio track: nothing to name
        {cmd::kCycleAudioTrack, {"Audio: Tone 440"}},
        // The .srt beside the file is picked up and selected; cycling turns it off and on.
        {cmd::kCycleSubtitles, {"Subtitles off"}},
        {cmd::kCycleSubtitles, {"Subtitle: clip.srt"}},
        {cmd::kSubtitlesOff, {"Subtitles off"}},
        {cmd::kCycleAspect, {"Aspect: 4:3"}},
        {cmd::kCycleAspect, {"Aspect: 16:9"}},
        {cmd::kCycleAspect, {"Aspect: 16:10"}},
        {cmd::kCycleAspect, {"Aspect: 2.35:1"}},
        {cmd::kCycleAspect, {"Aspect: Auto"}},
    };
    for (const Case& c : cases) {
        Run(c.command);
        EXPECT_EQ(Said(), c.said) << c.command;
    }
    // Five aspect steps pass through Auto, 4:3, 16:9, 16:10 and 2.35:1, so the fifth wraps back to
    // index 0.
    EXPECT_EQ(AspectIndex(), 0);

    // The fake UI hands this path back as if it had been chosen in the open dialog.
    ui.files_to_open = {(kFixtures / "extra.srt").string()};
    Run(cmd::kLoadSubtitles);
    EXPECT_EQ(Said(), std::vector<std::string>{"Subtitle loaded"});
    // A loaded subtitle becomes the current track, titled with its file name.
    EXPECT_EQ(PlayerString("current-tracks/sub/title").value_or(""), "extra.srt");
    // Called directly with a file that does not exist, to reach the failure announcement without
    // going through the dialog.
    LoadSubtitleFile((home / "none.srt").string());
    EXPECT_EQ(Said(), std::vector<std::string>{"Failed to load subtitle"});

    Run(cmd::kScreenshot);
    EXPECT_EQ(Said(), std::vector<std::string>{"Screenshot saved"});
    const fs::path pictures = home / "Pictures";
    // The screenshot file is written after the announcement, so the folder is polled; the
    // error_code overload of is_empty reports failure without throwing.
    EXPECT_TRUE(PumpUntil([&pictures] {
        std::error_code error;
        return fs::is_directory(pictures) && !fs::is_empty(pictures, error);
    })) << "the player saves into the Pictures folder";
}

TEST_F(VideoEngineTest, VideoCommandsDoNothingWithoutAVideo) {
    // A WAV file is opened on the audio path, so no video is ever shown in this test.
    WriteSineWav(home / "a.wav", 2.0);
    playlist::ReplacePlaylist({(home / "a.wav").string()});
    playlist::PlayItem(0, true);
    ASSERT_TRUE(playback::HasStream());
    for (int command :
         {cmd::kFullscreen, cmd::kCycleSubtitles, cmd::kLoadSubtitles, cmd::kSubtitlesOff,
          cmd::kCycleAudioTrack, cmd::kCycleAspect, cmd::kScreenshot})
        Run(command);
    EXPECT_TRUE(Said().empty());
    // No surface call at all proves the commands were dropped before they reached the window.
    EXPECT_TRUE(surface.calls.empty());
    EXPECT_FALSE(IsVideoEngineStarted()) << "the player starts with the first video";
}

TEST_F(VideoEngineTest, TheEndOfAVideoMovesToTheNextEntry) {
    WriteSineWav(home / "next.wav", 2.0);
    PlayClip({kClip, (home / "next.wav").string()});
    // Seeking to 3.5 s of the 4-second clip leaves about half a second, so the end comes well
    // inside the pump limit.
    playback::SeekTo(3.5);
    // current becoming 1 shows the playlist advanced by itself to the second entry.
    ASSERT_TRUE(PumpUntil([] { return playlist::Playlist().current == 1; }));
    EXPECT_EQ(playback::Media().kind, playback::MediaKind::kAudio);
    EXPECT_TRUE(playback::HasStream());
    EXPECT_EQ(playback::CurrentPlayState(), playback::PlayState::kPlaying);
    EXPECT_FALSE(surface.visible) << "audio hides the surface";
    EXPECT_EQ(surface.width, 500);
    EXPECT_EQ(surface.height, 150);

    // And back to a video from audio: the same player takes it, playing.
    playlist::PlayItem(0, true);
    ASSERT_TRUE(playback::IsVideo());
    // Opening the video closes the audio stream first, so the two never play together.
    EXPECT_FALSE(playback::HasStream()) << "the audio was closed";
    ASSERT_TRUE(PumpUntil([] { return VideoIsPlaying() && VideoPosition() > 0; }));
}

TEST_F(VideoEngineTest, BookmarksAndTheSavedStateUseTheVideoPosition) {
    // The bookmark store is opened before the clip plays so that adding a bookmark has somewhere
    // to go.
    ASSERT_TRUE(store::OpenDatabase(home / "Lumenplayer.db"));
    PlayClip();
    // A seek right after opening (a bookmark, the last run's position) waits for the file.
    playlist::ReplacePlaylist({kClip});
    // Replaying the entry and seeking at once sends the seek before the file is loaded; it must be
    // held until the file is ready or it would be lost.
    playlist::PlayItem(0, true);
    playback::SeekTo(2.0);
    ASSERT_TRUE(PumpUntil([] { return VideoPosition() >= 1.9; })) << VideoPosition();
    Run(cmd::kPause);
    ASSERT_TRUE(PumpUntil([] { return VideoIsPaused(); }));
    // The position is read while paused so the bookmark and the saved state can be compared
    // against a value that no longer moves.
    const double position = VideoPosition();

    Run(cmd::kAddBookmark);
    EXPECT_EQ(Said(), std::vector<std::string>{"Bookmark added"});
    const auto bookmarks = store::ListBookmarks();
    ASSERT_EQ(bookmarks.size(), 1u);
    EXPECT_EQ(bookmarks[0].path, kClip);
    EXPECT_NEAR(bookmarks[0].position, position, 0.05);

    // With remember_state on, WritePlaybackState writes the State section with the last file and
    // position.
    store::AppSettings().remember_state = true;
    store::IniDocument ini;
    store::WritePlaybackState(ini, store::AppSettings());
    EXPECT_NEAR(std::stod(ini.Get("State", "LastPosition").value_or("0")), position, 0.05);
    EXPECT_EQ(ini.Get("State", "LastFile").value_or(""), kClip);
}

TEST_F(VideoEngineTest, WithoutLibmpvVideoIsRefusedClearlyAndAudioStillPlays) {
    // A library name that cannot exist forces the dlopen to fail without touching the installed
    // libmpv.
    SetVideoLibraryNames({"libmpv-missing-for-tests.so.9"});
    // The copy has an upper-case extension and is still treated as a video, as the refusal message
    // shows.
    const std::string clip = (home / "clip.MKV").string();
    fs::copy_file(kClip, clip);
    playlist::ReplacePlaylist({clip});
    EXPECT_FALSE(playback::OpenMedia(clip));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0],
              "Lumenplayer: Cannot play video file:\nclip.MKV\n\nThe video playback engine could "
              "not be loaded. Please reinstall Lumenplayer.\n\n(Technical detail: "
              "dlopen(\"libmpv-missing-for-tests.so.9\") failed: libmpv-missing-for-tests.so.9: "
              "cannot open shared object file: No such file or directory)");
    EXPECT_FALSE(IsVideoEngineAvailable());
    EXPECT_FALSE(IsVideoEngineStarted());
    // The log records each load attempt and why it failed, which the three checks below look for.
    const std::string log = lumen::testing::ReadFile(home / "video.log");
    EXPECT_NE(log.find("[MPV] Trying dlopen (bare): libmpv-missing-for-tests.so.9"),
              std::string::npos);
    EXPECT_NE(log.find("[MPV]   -> file not present at this path"), std::string::npos);
    EXPECT_NE(log.find("[MPV] All load attempts failed. Last error: dlopen("), std::string::npos);

    WriteSineWav(home / "a.wav", 2.0);
    // Audio goes through its own output and still plays while the video engine is unavailable.
    EXPECT_TRUE(playback::OpenMedia((home / "a.wav").string()));
    EXPECT_EQ(playback::CurrentPlayState(), playback::PlayState::kPlaying);
    // Restoring the real library names lets later tests load libmpv again, and availability
    // follows the new names.
    SetVideoLibraryNames({"libmpv.so.2", "libmpv.so"});
    EXPECT_TRUE(IsVideoEngineAvailable());
}

}  // namespace
}  // namespace lumen::video
