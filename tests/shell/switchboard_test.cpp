/*
 * Drives an Application built on fakes to check how its switchboard routes commands, posted
 * messages and timers, and what the command table, key table and menus hold. The fixture hands the
 * application recording ports for timers, window, dialogs, speech, quitting, the clock and
 * document opening. It also swaps the playlist's media opener for a recorder, so each test reads
 * back which operations ran instead of playing anything. Posted messages and queued speech take
 * effect only when a test calls ProcessPosted. Most tests call InitialiseWindow first, because it
 * starts the timers and plays the first playlist entry.
 */
#include "shell/switchboard.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "base/command_ids.h"
#include "base/event_hub.h"
#include "base/player_events.h"
#include "base/text_table.h"
#include "platform/single_instance.h"
#include "playback/audio_output.h"
#include "playback/media_state.h"
#include "playlist/playlist.h"
#include "podcasts/download_queue.h"
#include "shell/accelerators.h"
#include "shell/application.h"
#include "shell/menu_model.h"
#include "speech/speech_output.h"
#include "speech/speech_queue.h"
#include "store/database.h"
#include "store/settings.h"
#include "support/event_recorder.h"
#include "support/fake_shell.h"
#include "support/speech_recorder.h"
#include "support/temp_folder.h"

namespace lumen {
namespace {
using lumen::testing::FakeShell;
using lumen::testing::FakeTimers;
using lumen::testing::FakeUi;
using lumen::testing::ReadFile;
using lumen::testing::TempFolder;
using lumen::testing::WriteFile;

using RecordingSpeech = lumen::testing::SpeechRecorder;

// Each test gets a fresh temporary folder holding the ini file and docs paths, and a clock fixed
// at 1000 ms that tests move forward by hand.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        // The playlist is module-wide state, so it is emptied before the application is built on
        // it.
        playlist::ResetPlaylist();
        ApplicationPorts ports;
        ports.timers = &timers;
        ports.window = &shell;
        ports.ui = &ui;
        ports.speech_output = &speech_output;
        ports.quit = [this](int code) { quit_codes.push_back(code); };
        ports.now_ms = [this] { return now; };
        // Records every document path and reports success or failure as open_succeeds says, which
        // lets a test make opening fail.
        ports.open_document = [this](const std::string& path) {
            documents.push_back(path);
            return open_succeeds;
        };
        // Tests change settings after this point and expect the application to see the change; the
        // exit test finds a later volume written to the ini file.
        app = std::make_unique<Application>(std::move(ports), settings, folder / "Lumenplayer.ini",
                                            folder.path());
        // Opening is replaced by a recorder: these tests are about routing, not playing.
        playlist::PlaylistHooks hooks;
        hooks.open_media = [this](const std::string& entry) {
            // Each play is recorded as the playlist's current index, a colon and the entry, so
            // tests see which slot was made current as well as what opened.
            played.push_back(std::to_string(playlist::Playlist().current) + ":" + entry);
            return true;
        };
        playlist::SetPlaylistHooks(std::move(hooks));
    }
    // The speech queue, audio output, database, playlist hooks and options all live outside the
    // fixture, so each is shut down or cleared here to keep one test's state out of the next.
    void TearDown() override {
        speech::ShutdownSpeechQueue();
        playback::StopOutput();
        store::CloseDatabase();
        playlist::SetPlaylistHooks({});
        playlist::SetPlaylistOptions({});
        playlist::ResetPlaylist();
    }

    TempFolder folder;
    FakeTimers timers;
    FakeShell shell;
    FakeUi ui;
    RecordingSpeech speech_output;
    store::Settings settings;
    uint32_t now = 1000;
    std::vector<int> quit_codes;
    std::vector<std::string> documents;
    std::vector<std::string> played;
    bool open_succeeds = true;
    std::unique_ptr<Application> app;
};

TEST_F(ApplicationTest, CommandsReachTheirOperations) {
    struct Case {
        int command;
        const char* reached;
    };
    for (const Case& c :
         {Case{cmd::kExit, "CloseWindow"}, Case{cmd::kTrayExit, "CloseWindow"},
          Case{cmd::kHideToTray, "HideToTray"}, Case{cmd::kTrayRestore, "RestoreFromTray"}}) {
        // Calls are cleared each round so the check sees only the operation that this command
        // reached.
        shell.calls.clear();
        EXPECT_TRUE(app->switchboard().Command(c.command)) << c.command;
        EXPECT_EQ(shell.calls, std::vector<std::string>{c.reached}) << c.command;
    }
    // 702 toggles between the tray and the screen.
    shell.calls.clear();
    // The window starts visible, so the first toggle hides it to the tray and the second brings it
    // back.
    shell.visible = true;
    app->switchboard().Command(cmd::kToggleTray);
    app->switchboard().Command(cmd::kToggleTray);
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"HideToTray", "RestoreFromTray"}));

    // Unknown numbers, and commands whose owners do not exist yet, are ignored.
    shell.calls.clear();
    // Command reports false for a number it does not route, and none of these numbers touches the
    // window.
    for (int unknown : {0, 99, 9999, 65535}) EXPECT_FALSE(app->switchboard().Command(unknown));
    EXPECT_TRUE(shell.calls.empty());
}

TEST_F(ApplicationTest, DocumentsOpenFromTheDocsFolderOrWarn) {
    app->switchboard().Command(cmd::kReadme);
    app->switchboard().Command(cmd::kManual);
    text::SetLanguage("fr");
    app->switchboard().Command(cmd::kManual);
    // Documents resolve under the docs folder beside the ini file; the manual name carries the
    // current language, so the same command opens manual_en and then manual_fr.
    EXPECT_EQ(documents, (std::vector<std::string>{(folder / "docs/readme.txt").string(),
                                                   (folder / "docs/manual_en.html").string(),
                                                   (folder / "docs/manual_fr.html").string()}));
    EXPECT_TRUE(ui.messages.empty());

    text::SetLanguage("en");
    open_succeeds = false;
    app->switchboard().Command(cmd::kReadme);
    ASSERT_EQ(ui.messages.size(), 1u);
    // rfind from position 0 matching at 0 checks that the message starts with this text, leaving
    // room for whatever follows.
    EXPECT_EQ(ui.messages[0].rfind("Readme: Could not open readme.txt.", 0), 0u) << ui.messages[0];
}

TEST_F(ApplicationTest, TrayNotificationsAndTimers) {
    app->switchboard().PostMessage(msg::kTrayIcon, 0, msg::kTrayDoubleClick);
    app->switchboard().PostMessage(msg::kTrayIcon, 0, msg::kTrayRightButtonUp);
    app->switchboard().PostMessage(msg::kTrayIcon, 0, 0x0200);  // a mouse move: ignored
    // PostMessage only queues; the tray handling runs here, in posting order.
    app->switchboard().ProcessPosted();
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"RestoreFromTray", "ShowTrayMenu"}));

    app->InitialiseWindow();
    EXPECT_EQ(timers.active.at(timer::kStatusBar).interval_ms, 250);
    EXPECT_EQ(timers.active.at(timer::kScheduler).interval_ms, 60000);
    // Timer 400 tells the front end that time moved on; it refreshes the status bar then.
    int ticks = 0;
    auto subscription =
        events::Subscribe<events::ClockTick>([&ticks](const events::ClockTick&) { ++ticks; });
    // Timer returns true for a timer it owns and publishes one ClockTick; it returns false for an
    // unknown id such as 4242.
    EXPECT_TRUE(app->switchboard().Timer(timer::kStatusBar));
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(app->switchboard().Timer(4242));
}

TEST_F(ApplicationTest, ExitSequenceRunsInOrderOnce) {
    app->InitialiseWindow();
    settings.volume = 0.42f;
    shell.calls.clear();
    // Exit, tray Exit, a window close and SIGTERM all close the window, which runs this.
    EXPECT_TRUE(app->switchboard().RunExitSequence());
    // A second run finds the sequence done and returns false without repeating any step, so only
    // one tray removal and one quit code are seen.
    EXPECT_FALSE(app->switchboard().RunExitSequence());
    EXPECT_FALSE(timers.IsTimerActive(timer::kStatusBar));
    EXPECT_FALSE(timers.IsTimerActive(timer::kScheduler));
    EXPECT_EQ(shell.calls, std::vector<std::string>{"RemoveTrayIcon"});
    // The volume of 0.42 set after initialisation is saved as Volume=42, so settings are written
    // during the exit sequence.
    EXPECT_NE(ReadFile(folder / "Lumenplayer.ini").find("Volume=42"), std::string::npos);
    EXPECT_EQ(quit_codes, std::vector<int>{0});
    // Speech is shut down: a late announcement goes nowhere.
    speech::speak("late");
    speech::DrainSpeechQueue();
    EXPECT_TRUE(speech_output.said.empty());
    // Nothing posted afterwards runs.
    app->switchboard().PostCommand(cmd::kHideToTray);
    app->switchboard().ProcessPosted();
    EXPECT_EQ(shell.calls, std::vector<std::string>{"RemoveTrayIcon"});
}

TEST_F(ApplicationTest, SpeechFromAnyThreadIsDrainedOnTheMainThread) {
    int wakeups = 0;
    // The waker is called once for each speak from the worker thread; this is how the main thread
    // learns there is speech to drain.
    app->switchboard().SetWaker([&wakeups] { ++wakeups; });
    app->InitialiseWindow();
    std::thread worker([] {
        speech::speak("Found 3 stations");
        speech::speak("Playing");
    });
    worker.join();
    EXPECT_EQ(wakeups, 2);
    app->switchboard().ProcessPosted();
    // Both texts queued before draining come out as one utterance, joined with a comma and a
    // space.
    EXPECT_EQ(speech_output.said, std::vector<std::string>{"Found 3 stations, Playing"});
}

TEST_F(ApplicationTest, InitialisationPlaysTheFirstCommandLineFile) {
    playlist::AppendToPlaylist("/a.mp3");
    playlist::AppendToPlaylist("/b.mp3");
    app->InitialiseWindow();
    // Entries appended before InitialiseWindow form the launch playlist, and only the first one,
    // at index 0, is opened.
    EXPECT_EQ(played, std::vector<std::string>{"0:/a.mp3"});
}

// --- The hand-over batch ---

TEST_F(ApplicationTest, HandedOverFilesFormOneBatchThatPlaysTheFirst) {
    app->InitialiseWindow();
    WriteFile(folder / "1.mp3", "x");
    WriteFile(folder / "2.mp3", "x");
    WriteFile(folder / "3.mp3", "x");
    // Time is moved well past start-up so that files are gathered into a batch instead of joining
    // the launch playlist, which happens to a file arriving 120 ms in.
    now += 5000;  // long after start-up
    HandOverReceiver& receiver = app->hand_over();
    receiver.Receive(1, (folder / "1.mp3").string());
    receiver.Receive(2, (folder / "2.mp3").string());
    receiver.Receive(3, (folder / "2.mp3").string());        // forged kind
    receiver.Receive(2, (folder / "missing.mp3").string());  // gone
    receiver.Receive(2, (folder / "3.mp3").string());
    // Receiving files arms a single-shot 300 ms timer; nothing is added or played until it fires.
    ASSERT_TRUE(timers.IsTimerActive(timer::kHandOverBatch));
    EXPECT_EQ(timers.active.at(timer::kHandOverBatch).interval_ms, 300);
    EXPECT_TRUE(timers.active.at(timer::kHandOverBatch).single_shot);
    EXPECT_TRUE(played.empty()) << "nothing plays before the batch closes";

    shell.calls.clear();
    // Firing the timer puts the three accepted files into the playlist in arrival order and opens
    // the first at index 0. Bringing the window to the front is the first shell call.
    app->switchboard().Timer(timer::kHandOverBatch);
    EXPECT_FALSE(timers.IsTimerActive(timer::kHandOverBatch));
    EXPECT_EQ(playlist::Playlist().entries,
              (std::vector<std::string>{(folder / "1.mp3").string(), (folder / "2.mp3").string(),
                                        (folder / "3.mp3").string()}));
    EXPECT_EQ(played, std::vector<std::string>{"0:" + (folder / "1.mp3").string()});
    EXPECT_EQ(shell.calls.front(), "BringToFront");

    // An empty batch does nothing.
    played.clear();
    // The batch was emptied when it closed, so firing the timer again opens nothing.
    app->switchboard().Timer(timer::kHandOverBatch);
    EXPECT_TRUE(played.empty());
}

TEST_F(ApplicationTest, ALaunchWithoutFilesBringsTheWindowForward) {
    app->InitialiseWindow();
    WriteFile(folder / "1.mp3", "x");
    shell.calls.clear();
    // The show-window kind with an empty path only brings the window forward; the same kind with a
    // path is ignored and starts no batch.
    app->hand_over().Receive(platform::kShowWindowKind, "");
    EXPECT_EQ(shell.calls, std::vector<std::string>{"BringToFront"});
    app->hand_over().Receive(platform::kShowWindowKind, (folder / "1.mp3").string());
    EXPECT_EQ(shell.calls, std::vector<std::string>{"BringToFront"}) << "a path: forged, ignored";
    EXPECT_FALSE(timers.IsTimerActive(timer::kHandOverBatch));
    EXPECT_TRUE(played.empty());
}

TEST_F(ApplicationTest, FilesArrivingRightAfterStartUpJoinTheLaunchPlaylist) {
    WriteFile(folder / "first.mp3", "x");
    WriteFile(folder / "second.mp3", "x");
    playlist::AppendToPlaylist((folder / "first.mp3").string());
    app->InitialiseWindow();  // plays first.mp3
    now += 120;
    // 120 ms after start-up the file is appended straight to the launch playlist with no batch
    // timer, and the playing item is left alone.
    app->hand_over().Receive(1, (folder / "second.mp3").string());
    EXPECT_FALSE(timers.IsTimerActive(timer::kHandOverBatch));
    EXPECT_EQ(playlist::PlaylistSize(), 2);
    EXPECT_EQ(played.size(), 1u) << "what plays is unchanged";

    // With the batch delay disabled, every file makes a batch at once (timer of 0 ms).
    settings.disable_batch_delay = true;
    app->InitialiseWindow();
    settings.bring_to_front = false;
    // With the batch delay disabled and InitialiseWindow run again, a received file still goes
    // through the batch timer, now armed at 0 ms.
    app->hand_over().SetOptions({true, false, false});
    app->hand_over().Receive(1, (folder / "second.mp3").string());
    EXPECT_EQ(timers.active.at(timer::kHandOverBatch).interval_ms, 0);
}

// --- The command table ---

TEST_F(ApplicationTest, TheHotkeyActionsFindTheirCommandsByName) {
    // The action list of the global hotkeys: the table gives each command its name.
    const std::pair<int, const char*> actions[] = {
        {105, "YouTube Search"},
        {201, "Play/Pause"},
        {212, "Play"},
        {213, "Pause"},
        {202, "Stop"},
        {203, "Previous Track"},
        {204, "Next Track"},
        {205, "Seek Backward"},
        {206, "Seek Forward"},
        {220, "Previous Seek Unit"},
        {221, "Next Seek Unit"},
        {250, "Speak Seek Unit"},
        {207, "Volume Up"},
        {208, "Volume Down"},
        {209, "Speak Elapsed"},
        {210, "Speak Remaining"},
        {211, "Speak Total"},
        {214, "Speak Now Playing"},
        {230, "Previous Effect"},
        {231, "Next Effect"},
        {232, "Increase Effect"},
        {233, "Decrease Effect"},
        {240, "Toggle Volume"},
        {241, "Toggle Pitch"},
        {242, "Toggle Tempo"},
        {243, "Toggle Rate"},
        {244, "Toggle Reverb"},
        {245, "Toggle Echo"},
        {246, "Toggle EQ"},
        {247, "Toggle Compressor"},
        {248, "Toggle Stereo Width"},
        {249, "Toggle Center Cancel"},
        {252, "Toggle Convolution Reverb"},
        {251, "Toggle 3D Audio"},
        {702, "Toggle Window"},
        {820, "Toggle Recording"},
        {215, "Toggle Shuffle"},
        {237, "Audio Device Menu"},
        {218, "Toggle Mute"},
    };
    const CommandTable& table = app->switchboard().commands();
    for (const auto& [command, name] : actions) EXPECT_EQ(table.Name(command), name) << command;
}

TEST_F(ApplicationTest, EveryCommandHasOneRowWithAName) {
    std::set<std::string> names;
    int previous_last = 0;
    // List returns the rows in order, each covering first to last. Requiring every first to exceed
    // the previous last shows the ranges neither overlap nor run out of order, and the first row
    // must start above 0.
    const auto rows = app->switchboard().commands().List();
    EXPECT_GE(rows.size(), 60u);
    for (const CommandRow* row : rows) {
        EXPECT_GT(row->first, previous_last) << row->name;
        previous_last = row->last;
        EXPECT_NE(std::string(row->name), "") << row->first;
        // insert returning false means an earlier row already used the name.
        EXPECT_TRUE(names.insert(row->name).second) << "twice: " << row->name;
        EXPECT_TRUE(row->handler) << row->name;
    }
}

TEST_F(ApplicationTest, PodcastsOpenTheirDialogAndEpisodeResultsReachTheQueue) {
    EXPECT_TRUE(app->switchboard().Command(cmd::kPodcasts));
    EXPECT_EQ(ui.dialogs, std::vector<DialogId>{DialogId::kPodcasts});
    // A result for a job the queue does not know (one cancelled at exit) changes nothing.
    EXPECT_TRUE(app->switchboard().Message({msg::kEpisodeDownload, 7, 1, {}}));
    EXPECT_TRUE(podcasts::EpisodeDownloads().Idle());

    // The download progress, from its key: one announcement, also with nothing running.
    app->InitialiseWindow();
    EXPECT_EQ(FindAccelerator(kModCtrl | kModShift, 'D'), cmd::kDownloadProgress);
    EXPECT_TRUE(app->switchboard().Command(cmd::kDownloadProgress));
    // The command queues the progress announcement, which is spoken only when posted work is
    // processed.
    app->switchboard().ProcessPosted();
    EXPECT_EQ(speech_output.said, std::vector<std::string>{"No downloads running"});
}

TEST_F(ApplicationTest, KeysMenusAndTrayFindTheirCommandsInTheTable) {
    // Commands whose owners are not built yet; each leaves this list with its row.
    const std::set<int> not_built = {};
    const CommandTable& table = app->switchboard().commands();
    auto check = [&](int command, const std::string& from) {
        // Items with command 0 are skipped, since they name no command to look up.
        if (command == 0) return;
        const bool has_row = table.Find(command) != nullptr;
        EXPECT_NE(has_row, not_built.count(command) > 0) << from << " " << command;
    };
    for (const Accelerator& key : AcceleratorTable()) check(key.command, "key");
    // Recurses into every submenu, so nested items are checked too.
    std::function<void(const std::vector<MenuItem>&)> walk = [&](const auto& items) {
        for (const MenuItem& item : items) {
            check(item.command, item.text != nullptr ? item.text : "");
            walk(item.submenu);
        }
    };
    walk(MainMenu());
    walk(TrayMenu());
    for (int command : not_built) EXPECT_FALSE(app->switchboard().Command(command)) << command;
}

TEST_F(ApplicationTest, CommandsPublishWhatTheyChanged) {
    lumen::testing::EventRecorder heard;
    app->InitialiseWindow();
    // The recorder renders each event as text; Take returns what was heard since the previous
    // Take, so each check below sees only what its own command published.
    EXPECT_EQ(heard.Take(), (std::vector<std::string>{"ShuffleChanged off", "PlayStateChanged"}));
    playlist::ReplacePlaylist({"/a.mp3", "/b.mp3"});
    struct Case {
        int command;
        std::vector<std::string> published;
    };
    const Case cases[] = {
        {cmd::kShuffle, {"ShuffleChanged on"}},
        {cmd::kShuffle, {"ShuffleChanged off"}},
        {cmd::kMute, {"VolumeChanged"}},
        {cmd::kMute, {"VolumeChanged"}},
        {cmd::kVolumeDown, {"VolumeChanged"}},
        {cmd::kStop, {"PlayStateChanged"}},
        {cmd::kBeginning, {"PositionChanged"}},
        {cmd::kNext, {"CurrentItemChanged 0"}},
        {cmd::kNext, {"CurrentItemChanged 1"}},
        {cmd::kSpeakTotal, {}},  // nothing open: needs a stream
        {cmd::kRecord, {}},      // nothing to record
        {cmd::kRepeat, {}},
    };
    // kNext with no current item makes index 0 current, then index 1; speak total, record and
    // repeat publish nothing here.
    for (const Case& c : cases) {
        app->switchboard().Command(c.command);
        EXPECT_EQ(heard.Take(), c.published) << c.command;
    }
    app->switchboard().Timer(timer::kStatusBar);
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"ClockTick"});
    // With no files handed over, the batch timer still publishes PlaylistChanged.
    app->switchboard().Timer(timer::kHandOverBatch);
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"PlaylistChanged"});
    app->switchboard().PostMessage(msg::kStreamMetadata);
    app->switchboard().ProcessPosted();
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"StreamTitleChanged"});
}

TEST_F(ApplicationTest, PauseIsRefusedAloudOnALiveStream) {
    app->InitialiseWindow();
    const CommandTable& table = app->switchboard().commands();
    // CanRun answers from the current media state: with nothing open it blocks Pause and Speak
    // Elapsed but not Play/Pause.
    EXPECT_FALSE(table.CanRun(cmd::kPause)) << "nothing open";
    EXPECT_FALSE(table.CanRun(cmd::kSpeakElapsed));
    EXPECT_TRUE(table.CanRun(cmd::kPlayPause));

    // A live stream, as far as the table can tell: its handler is never reached.
    playback::Media().output_stream = 0xDEAD;
    playback::Media().live = true;
    // With output_stream set and live true, the table refuses Pause and allows Speak Elapsed.
    EXPECT_FALSE(table.CanRun(cmd::kPause));
    EXPECT_TRUE(table.CanRun(cmd::kSpeakElapsed));
    // Command still returns true when CanRun refuses; it queues the spoken refusal instead of
    // running the handler.
    EXPECT_TRUE(app->switchboard().Command(cmd::kPause));
    // Media state is reset before draining, so the announcement that is heard must have been
    // decided when the command ran.
    playback::ResetMediaState();
    app->switchboard().ProcessPosted();
    EXPECT_EQ(speech_output.said, std::vector<std::string>{"Cannot pause live stream"});
}

// --- Keys and menus ---

TEST(AcceleratorTest, KeysOfTheCommandTable) {
    struct Case {
        int modifiers;
        int key;
        int command;
    };
    // Each modifier and key pair is looked up in the accelerator table; unbound pairs, plain Q and
    // Alt+X here, give command 0.
    for (const Case& c : {
             Case{kModCtrl | kModShift, 'T', cmd::kSpeakTotal},
             Case{kModCtrl, 'O', cmd::kOpen},
             Case{kModNone, kKeySpace, cmd::kPlayPause},
             Case{kModNone, 'X', cmd::kPlay},
             Case{kModNone, kKeyUp, cmd::kEffectUp},
             Case{kModCtrl, kKeyUp, cmd::kVolumeUp},
             Case{kModNone, '1', cmd::kSpeakTitleKey},
             Case{kModNone, '0', cmd::kSpeakFileName},
             Case{kModNone, '9', 269},
             Case{kModShift, '1', 270},
             Case{kModShift, '0', 279},
             Case{kModCtrl, '1', 240},
             Case{kModCtrl, '9', 248},
             Case{kModCtrl, '0', 249},
             Case{kModCtrl, kKeyEqual, 251},
             Case{kModCtrl, kKeyMinus, 252},
             Case{kModCtrl | kModShift, 'P', 940},
             Case{kModNone, kKeyF11, 1200},
             Case{kModCtrl | kModShift, 'A', 1240},
             Case{kModNone, 'Q', 0},
             Case{kModAlt, 'X', 0},
         })
        EXPECT_EQ(FindAccelerator(c.modifiers, c.key), c.command) << c.modifiers << "+" << c.key;
    // No key is bound twice.
    const auto& table = AcceleratorTable();
    // Every pair of rows is compared once, i before j, so a duplicate binding is reported with
    // both of its commands.
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t j = i + 1; j < table.size(); ++j)
            EXPECT_FALSE(table[i].modifiers == table[j].modifiers && table[i].key == table[j].key)
                << table[i].command << " and " << table[j].command;
}

TEST(MenuModelTest, EveryMenuTextIsAKeyOfTheTextTable) {
    text::BuildTextTables();
    std::function<void(const std::vector<MenuItem>&)> check = [&](const auto& items) {
        for (const MenuItem& item : items) {
            // An item with no text is skipped together with its submenu, so that submenu goes
            // unchecked.
            if (item.text == nullptr) continue;
            // Each text is a key that must exist in both the English and the French tables.
            EXPECT_TRUE(text::HasText("en", item.text)) << item.text;
            EXPECT_TRUE(text::HasText("fr", item.text)) << item.text;
            check(item.submenu);
        }
    };
    check(MainMenu());
    check(TrayMenu());
}

}  // namespace
}  // namespace lumen
