/*
 * Tests MainWindow wired to a real Application the way main() does it, through Rig. Rig supplies a
 * fake UI, a recording speech output, a Qt timer port that forwards timer ids to the switchboard,
 * a quit callback that records exit codes and a clock fixed at 0, with the settings file and data
 * folder in a temporary folder. The tests cover the title, menus, status bar and accessible names,
 * key routing to commands, exit, the fallback without a tray, stopping speech, following published
 * events, real playback and video. SetUp resets the playlist and settings and TearDown shuts the
 * speech queue, output and database, so each test starts clean.
 */
#include "ui/main_window.h"

#include <gtest/gtest.h>

#include <functional>

#include "ui/qt_test_app.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QWindow>

#include "base/command_ids.h"
#include "base/event_hub.h"
#include "base/player_events.h"
#include "base/text_table.h"
#include "playback/audio_output.h"
#include "playback/media_state.h"
#include "playlist/playlist.h"
#include "shell/application.h"
#include "speech/speech_output.h"
#include "speech/speech_queue.h"
#include "store/database.h"
#include "store/settings_file.h"
#include "support/fake_shell.h"
#include "support/speech_recorder.h"
#include "support/temp_folder.h"
#include "support/wav_writer.h"
#include "ui/qt_timer_port.h"
#include "video/video_engine.h"
#include "video/video_surface.h"

namespace lumen {
namespace {
using lumen::testing::FakeUi;
using lumen::testing::TempFolder;

using NullSpeech = lumen::testing::SpeechRecorder;

// The name a screen reader is given for the object.
QString AccessibleName(QObject* object) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString("<none>");
}

class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lumen::testing::EnsureQApplication(); }
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        playlist::ResetPlaylist();
        store::AppSettings() = store::Settings{};
    }
    void TearDown() override {
        speech::ShutdownSpeechQueue();
        playback::StopOutput();
        store::CloseDatabase();
        text::SetLanguage("en");
    }

    // A window wired to a real Application, the way main() does it.
    struct Rig {
        explicit Rig(const TempFolder& folder)
            : timers([this](int id) { application->switchboard().Timer(id); }) {
            ApplicationPorts ports;
            ports.timers = &timers;
            ports.window = &window;
            ports.ui = &ui;
            ports.speech_output = &speech;
            ports.quit = [this](int code) { quits.push_back(code); };
            ports.now_ms = [] { return 0u; };
            application = std::make_unique<Application>(std::move(ports), store::AppSettings(),
                                                        folder / "Lumenplayer.ini", folder.path());
            // The window is attached first, then the application sets it up, then the menus are
            // translated, so they take whatever language is set before the Rig is built.
            window.Attach(application.get());
            application->InitialiseWindow();
            window.TranslateMenus();
        }
        MainWindow window;
        FakeUi ui;
        NullSpeech speech;
        QtTimerPort timers;
        std::unique_ptr<Application> application;
        std::vector<int> quits;
    };
    TempFolder folder_;
};

TEST_F(MainWindowTest, WindowMenusAndStatusBarWithNothingOpen) {
    Rig rig(folder_);
    EXPECT_EQ(rig.window.windowTitle(), "Lumenplayer");
    // With nothing open the window is 500 by 150; a video later makes it 854 by 530, and stopping
    // brings it back.
    EXPECT_EQ(rig.window.size(), QSize(500, 150));
    // The screen reader reads the title as the window's name; the focus area has no name of
    // its own to say after it.
    EXPECT_TRUE(rig.window.accessibleName().isEmpty());
    EXPECT_EQ(AccessibleName(&rig.window), "Lumenplayer");
    EXPECT_EQ(AccessibleName(rig.window.centralWidget()), "");
    QStringList menus;
    for (QAction* action : rig.window.menuBar()->actions()) menus << action->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Playback", "&Video", "&Help"}));
    // The three status parts are position / length, volume and play state.
    EXPECT_EQ(rig.window.StatusPartText(0), "--:-- / --:--");
    EXPECT_EQ(rig.window.StatusPartText(1), "Vol: 100%");
    EXPECT_EQ(rig.window.StatusPartText(2), "Stopped");
    // The key is the item's shortcut, not part of its name.
    QAction* total = rig.window.ActionForCommand(cmd::kSpeakTotal);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text(), "Speak &Total");
    EXPECT_EQ(total->shortcut(), QKeySequence("Ctrl+Shift+T"));
    EXPECT_EQ(AccessibleName(total), "Speak Total");
    QStringList menu_names;
    for (QAction* action : rig.window.menuBar()->actions())
        menu_names << AccessibleName(action->menu());
    EXPECT_EQ(menu_names, (QStringList{"File", "Playback", "Video", "Help"}));
    auto* recent = rig.window.findChild<QMenu*>("recentFilesMenu");
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(AccessibleName(recent), "Recent Files");
    QWidget* video = rig.window.findChild<QWidget*>("videoSurface");
    ASSERT_NE(video, nullptr);
    EXPECT_FALSE(video->isVisible());
}

TEST_F(MainWindowTest, FrenchMenuBar) {
    text::SetLanguage("fr");
    Rig rig(folder_);
    EXPECT_EQ(rig.window.menuBar()->actions().at(0)->text(), "&Fichier");
    EXPECT_EQ(rig.window.ActionForCommand(cmd::kPlayPause)->text(), "Lecture/Pause");
    EXPECT_EQ(rig.window.ActionForCommand(cmd::kPlayPause)->shortcut(), QKeySequence("Space"));
    EXPECT_EQ(AccessibleName(rig.window.menuBar()->actions().at(1)->menu()), "Lecture");
    EXPECT_EQ(rig.window.StatusPartText(2).toStdString(), text::LookUpText("Stopped"));
}

TEST_F(MainWindowTest, KeysReachTheirCommandsOnlyInTheMainWindow) {
    Rig rig(folder_);
    std::vector<int> reached;
    // The observer records each command id the switchboard dispatches, in order.
    rig.application->switchboard().commands().SetObserver(
        [&reached](int command) { reached.push_back(command); });
    rig.window.show();
    rig.window.activateWindow();
    QWidget* target = rig.window.centralWidget();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(target, Qt::Key_X);
    // Shift+1 reaches kShowTitle even though it arrives as Key_Exclam with no scan code, as
    // KeyIdFromEvent maps Key_ParenRight with Shift back to '0'.
    QTest::keyClick(target, Qt::Key_Exclam, Qt::ShiftModifier);  // Shift+1 on a US layout
    QTest::keyClick(target, Qt::Key_Up, Qt::ControlModifier);
    // The unbound Q adds nothing, so exactly four commands are expected.
    QTest::keyClick(target, Qt::Key_Q);  // not bound
    EXPECT_EQ(reached,
              (std::vector<int>{cmd::kSpeakTotal, cmd::kPlay, cmd::kShowTitle, cmd::kVolumeUp}));

    // A dialog keeps its keys: typing X into its edit field is text, not Play.
    reached.clear();
    // A separate top-level widget flagged as a dialog; key clicks into its child must not reach
    // the player's commands.
    QWidget dialog;
    dialog.setWindowFlag(Qt::Dialog);
    auto* edit = new QWidget(&dialog);
    dialog.show();
    QTest::keyClick(edit, Qt::Key_X);
    EXPECT_TRUE(reached.empty());
}

TEST_F(MainWindowTest, ExitFromTheMenuRunsTheExitSequenceOnce) {
    Rig rig(folder_);
    rig.window.show();
    // The volume is changed before Exit, and afterwards the settings file exists in the folder.
    store::AppSettings().volume = 0.3f;
    rig.window.ActionForCommand(cmd::kExit)->trigger();
    EXPECT_FALSE(rig.window.isVisible());
    EXPECT_EQ(rig.quits, std::vector<int>{0});
    EXPECT_TRUE(std::filesystem::exists(folder_ / "Lumenplayer.ini"));
    // Closing again after the exit sequence adds no second exit code.
    rig.window.close();  // a second close does not run it again
    EXPECT_EQ(rig.quits, std::vector<int>{0});
}

// The offscreen platform has no tray, like a desktop without a tray host: hiding would
// strand the window, so it is minimised and the user is told why, once.
TEST_F(MainWindowTest, WithoutATrayHidingMinimisesAndSaysWhyOnce) {
    Rig rig(folder_);
    rig.window.show();
    // Clearing said leaves only what the hide command says.
    rig.speech.said.clear();
    rig.application->switchboard().Command(cmd::kHideToTray);
    // The wait lets the minimise and the queued speech pass through the event loop.
    QTest::qWait(50);
    EXPECT_TRUE(rig.window.isVisible());
    EXPECT_TRUE(rig.window.isMinimized());
    EXPECT_FALSE(rig.window.IsWindowVisible());
    const std::vector<std::string> told = {
        "No notification area on this desktop: the window stays in the window list."};
    EXPECT_EQ(rig.speech.said, told);
    // Toggling brings the window back, and a second hide minimises it again without a second
    // message.
    rig.application->switchboard().Command(cmd::kToggleTray);
    EXPECT_TRUE(rig.window.IsWindowVisible());
    EXPECT_FALSE(rig.window.isMinimized());
    rig.application->switchboard().Command(cmd::kHideToTray);
    QTest::qWait(50);
    EXPECT_TRUE(rig.window.isMinimized());
    EXPECT_EQ(rig.speech.said, told) << "said once";
}

TEST_F(MainWindowTest, F10OpensTheMenuBarAndKeysSilenceOurSpeech) {
    Rig rig(folder_);
    rig.window.show();
    rig.window.activateWindow();
    QWidget* target = rig.window.centralWidget();
    target->setFocus();
    QWindow* window = rig.window.windowHandle();
    ASSERT_NE(window, nullptr);
    // Ctrl alone is the screen reader's stop key: every press silences us once, though it
    // travels from the window to the focused widget and up to its parents. With a screen reader
    // the accessibility bridge re-posts each press as a copy without a time stamp, often at the
    // address of the copy before.
    const auto press_once = [&] { QTest::keyClick(window, Qt::Key_Control); };
    // Three key presses built one after another in the same stack slot without a time stamp; each
    // one must count as its own stop, giving 3.
    const auto copies_at_one_address = [&] {
        for (int i = 0; i < 3; ++i) {
            QKeyEvent copy(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &copy);
        }
    };
    const struct {
        const char* how;
        std::function<void()> press;
        int stops;
    } presses[] = {
        {"one press", press_once, 1},
        {"three re-posted copies at one address", copies_at_one_address, 3},
    };
    for (const auto& row : presses) {
        // The count is taken before each row, so each row is checked only against its own expected
        // stops.
        const int stops = rig.speech.stops;
        row.press();
        EXPECT_EQ(rig.speech.stops, stops + row.stops) << row.how;
    }
    // F10 makes File the active menu and opens it; the menu is then closed so the popup does not
    // outlive the test.
    QTest::keyClick(target, Qt::Key_F10);
    EXPECT_EQ(rig.window.menuBar()->activeAction(), rig.window.menuBar()->actions().front());
    QMenu* file = rig.window.menuBar()->actions().front()->menu();
    EXPECT_TRUE(file->isVisible());
    file->close();
}

TEST_F(MainWindowTest, TheWindowFollowsWhatTheCorePublishes) {
    {
        Rig rig(folder_);
        QAction* shuffle = rig.window.ActionForCommand(cmd::kShuffle);
        // The Shuffle action's check mark follows each ShuffleChanged event.
        events::Publish(events::ShuffleChanged{true});
        EXPECT_TRUE(shuffle->isChecked());
        events::Publish(events::ShuffleChanged{false});
        EXPECT_FALSE(shuffle->isChecked());

        store::AppSettings().volume = 0.5f;
        // The new volume shows only once VolumeChanged is published: 0.5 becomes "Vol: 50%".
        EXPECT_EQ(rig.window.StatusPartText(1), "Vol: 100%");
        events::Publish(events::VolumeChanged{});
        EXPECT_EQ(rig.window.StatusPartText(1), "Vol: 50%");

        playlist::ReplacePlaylist({(folder_ / "song.mp3").string()});
        playlist::Playlist().current = 0;
        EXPECT_EQ(rig.window.windowTitle(), "Lumenplayer");
        // The title follows StreamTitleChanged and uses the current entry's file name.
        events::Publish(events::StreamTitleChanged{});
        EXPECT_EQ(rig.window.windowTitle(), "Lumenplayer - song.mp3");
    }
    // The window is gone: nothing listens any more.
    events::Publish(events::PlayStateChanged{});
    events::Publish(events::ShuffleChanged{true});
}

// Keys sent to the window reach real playback through device 0's silent real-time output.
TEST_F(MainWindowTest, KeysDrivePlaybackAndSpeak) {
    // Two 3-second tone files, which is why the total spoken later is "0:03".
    lumen::testing::WriteSineWav(folder_ / "first.wav", 3.0);
    lumen::testing::WriteSineWav(folder_ / "second.wav", 3.0);
    store::AppSettings().speak_track_change = true;
    playlist::ReplacePlaylist(
        {(folder_ / "first.wav").string(), (folder_ / "second.wav").string()});
    Rig rig(folder_);
    rig.window.show();
    rig.window.activateWindow();
    QWidget* target = rig.window.centralWidget();
    target->setFocus();
    // Clears what was said, runs the action, and waits 50 ms so queued speech arrives before the
    // result is returned.
    auto said_after = [&](auto&& action) {
        rig.speech.said.clear();
        action();
        QTest::qWait(50);  // the speech message goes through the event loop
        return rig.speech.said;
    };
    EXPECT_EQ(playlist::Playlist().current, 0);
    // An empty action only collects the announcement made when the first track starts.
    EXPECT_EQ(said_after([] {}), std::vector<std::string>{"first.wav"}) << "announced at start";

    // B moves to the next track, and its name is spoken.
    EXPECT_EQ(said_after([&] { QTest::keyClick(target, Qt::Key_B); }),
              std::vector<std::string>{"second.wav"});
    EXPECT_EQ(said_after([&] {
                  QTest::keyClick(target, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
              }),
              std::vector<std::string>{"0:03"});
    // Down lowers the volume from 100 to 98 percent, Up raises it back, and a second Up stays at
    // 100.
    EXPECT_EQ(said_after([&] { QTest::keyClick(target, Qt::Key_Down); }),
              std::vector<std::string>{"Volume 98%"});
    EXPECT_EQ(said_after([&] { QTest::keyClick(target, Qt::Key_Up); }),
              std::vector<std::string>{"Volume 100%"});
    EXPECT_EQ(said_after([&] { QTest::keyClick(target, Qt::Key_Up); }),
              std::vector<std::string>{"Volume 100%"})
        << "at 100 % without amplification the volume stays and is still spoken";

    // The position advances in real time and the status bar follows it.
    QTest::qWait(1300);
    EXPECT_TRUE(rig.window.StatusPartText(0).startsWith("0:01 / 0:03") ||
                rig.window.StatusPartText(0).startsWith("0:02 / 0:03"))
        << rig.window.StatusPartText(0).toStdString();
    // 8000 samples per second times 16 bits times one channel is 128000 bits per second, shown as
    // 128 kbps.
    EXPECT_EQ(rig.window.StatusPartText(2), "Playing | 128 kbps") << "8 kHz 16-bit mono";
    EXPECT_EQ(rig.window.windowTitle(), "Lumenplayer - second.wav");
}

// A video in the real window. The offscreen platform has no native window, so the player plays
// it as audio only (and silently here); the window's side is all there.
TEST_F(MainWindowTest, AVideoFillsTheWindowAndGoesFullScreen) {
    // Both video outputs are set to "null" for this test and reset to empty at its end.
    video::SetVideoOutputsForTesting("null", "null");
    playlist::ReplacePlaylist({LUMEN_VIDEO_FIXTURE_DIR "/clip.mkv"});
    Rig rig(folder_);
    rig.window.show();
    rig.window.activateWindow();
    auto* surface = rig.window.findChild<QWidget*>("videoSurface");
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(playback::Media().video_shown);
    EXPECT_TRUE(surface->isVisible());
    EXPECT_EQ(rig.window.size(), QSize(854, 530));
    // Polls every 10 ms for at most 500 rounds, about 5 s, until playback reports video.
    for (int i = 0; i < 500 && rig.window.StatusPartText(2) != "Playing | Video"; ++i)
        QTest::qWait(10);
    EXPECT_EQ(rig.window.StatusPartText(2), "Playing | Video");
    for (int i = 0; i < 500 && rig.window.windowTitle() != "Lumenplayer - Test Pattern"; ++i)
        QTest::qWait(10);
    EXPECT_EQ(rig.window.windowTitle(), "Lumenplayer - Test Pattern");

    QWidget* target = rig.window.centralWidget();
    target->setFocus();
    // F11 enters full screen and hides the menu bar and status bar; Escape leaves and shows them
    // again.
    QTest::keyClick(target, Qt::Key_F11);
    EXPECT_TRUE(video::IsFullScreen());
    EXPECT_FALSE(rig.window.menuBar()->isVisible());
    EXPECT_FALSE(rig.window.statusBar()->isVisible());
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_FALSE(video::IsFullScreen());
    EXPECT_TRUE(rig.window.menuBar()->isVisible());
    EXPECT_TRUE(rig.window.statusBar()->isVisible());
    // A double click is the same as F11.
    QTest::mouseDClick(surface, Qt::LeftButton);
    // The short wait lets the double click's effect pass through the event loop before checking.
    QTest::qWait(20);
    EXPECT_TRUE(video::IsFullScreen());
    QTest::keyClick(target, Qt::Key_F11);
    EXPECT_FALSE(video::IsFullScreen());

    // V stops playback, which hides the video surface and returns the window to 500 by 150.
    QTest::keyClick(target, Qt::Key_V);  // stop
    EXPECT_FALSE(surface->isVisible());
    EXPECT_EQ(rig.window.size(), QSize(500, 150));
    EXPECT_EQ(rig.window.StatusPartText(2), "Stopped");
    video::SetVideoOutputsForTesting("", "");
}

TEST(KeyIdTest, DigitRowByScanCodeWhateverTheLayoutPrints) {
    // AZERTY prints '&' on the 1 key: X11 key code 10 is still the 1 key.
    EXPECT_EQ(KeyIdFromEvent(Qt::Key_Ampersand, 10, Qt::NoModifier), '1');
    EXPECT_EQ(KeyIdFromEvent(Qt::Key_Agrave, 19, Qt::NoModifier), '0');
    EXPECT_EQ(KeyIdFromEvent(Qt::Key_T, 28, Qt::ControlModifier | Qt::ShiftModifier), 'T');
    EXPECT_EQ(KeyIdFromEvent(Qt::Key_ParenRight, 0, Qt::ShiftModifier), '0');
    EXPECT_EQ(KeyIdFromEvent(Qt::Key_Tab, 0, Qt::NoModifier), 0);
}

}  // namespace
}  // namespace lumen
