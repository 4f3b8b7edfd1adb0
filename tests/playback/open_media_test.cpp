/*
 * Opens files and URLs through the real audio library on the silent device, and checks what each
 * kind of failure reports to the fake UI. The fixture starts the output before each test, and
 * afterwards it stops the output, closes the database, clears the ports and resets the playlist.
 * The tests cover error messages, the background URL open and its completion on the test thread,
 * the sample rate set from the rate, effect tails at the end of a playlist, the engine that builds
 * the played stream, remembered positions, and clamped seeking.
 */
#include "playback/open_media.h"

#include <gtest/gtest.h>

#include <atomic>

#include "audio/audio_library.h"
#include "base/text_table.h"
#include "effects/effect_chain.h"
#include "effects/effect_index.h"
#include "playback/audio_output.h"
#include "playback/media_state.h"
#include "playback/playback_ports.h"
#include "playback/playback_state.h"
#include "playback/transport.h"
#include "playlist/playlist.h"
#include "store/database.h"
#include "store/settings_file.h"
#include "support/fake_shell.h"
#include "support/fresh_player.h"
#include "support/process.h"
#include "support/temp_folder.h"
#include "support/wav_writer.h"
#include "tempo/tempo_processor.h"

namespace lumen::playback {
namespace {
using lumen::testing::FakeUi;
using lumen::testing::TempFolder;
using lumen::testing::WriteSineWav;

// Real opening through the audio library on the silent device.
class OpenMediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        lumen::testing::ResetPlayer();
        Ports().ui = &ui;
        ASSERT_TRUE(StartOutput());
    }
    void TearDown() override {
        StopOutput();
        // Closing the database matters only for the test that opens one, but it runs after every
        // test.
        store::CloseDatabase();
        Ports() = {};
        playlist::ResetPlaylist();
    }
    FakeUi ui;
    TempFolder folder;
};

TEST_F(OpenMediaTest, MissingFileIsReportedOnlyWhenThePlaylistCannotMoveOn) {
    const std::string missing = (folder / "gone.mp3").string();
    // With a single missing item the playlist has nowhere to go, so the failure is shown.
    playlist::ReplacePlaylist({missing});
    EXPECT_FALSE(OpenMedia(missing));
    ASSERT_EQ(ui.messages.size(), 1u);
    // The message names the file by its last path part only.
    EXPECT_EQ(ui.messages[0],
              "Lumenplayer: Cannot play file:\ngone.mp3\n\nCould not open the file.");
    EXPECT_EQ(Media().output_stream, 0u);
    EXPECT_FALSE(Media().opening);

    ui.messages.clear();
    // The same missing path twice gives the playlist another item to try, so nothing is shown.
    playlist::ReplacePlaylist({missing, missing});
    EXPECT_FALSE(OpenMedia(missing));
    EXPECT_TRUE(ui.messages.empty());

    // A garbage file is an unsupported format.
    lumen::testing::WriteFile(folder / "noise.mp3", std::string(4096, '\x5A'));
    playlist::ReplacePlaylist({(folder / "noise.mp3").string()});
    EXPECT_FALSE(OpenMedia((folder / "noise.mp3").string()));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("Unsupported file format."), std::string::npos);
}

TEST_F(OpenMediaTest, RefusedSchemesVideoAndLongUrls) {
    // The scheme is refused whatever its case, before any file or network access.
    EXPECT_FALSE(OpenMedia("FTP://files.example/a.mp3"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Lumenplayer: Only http:// and https:// URLs are supported.");

    ui.messages.clear();
    // Video is refused by its extension, in upper case too, before the file is looked for.
    EXPECT_FALSE(OpenMedia((folder / "clip.MKV").string()));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].rfind("Lumenplayer: Cannot play video file:\nclip.MKV\n\n", 0), 0u);

    ui.messages.clear();
    // The URL is 159 characters, longer than the 100 that the error message shows.
    std::string url = "http://127.0.0.1:1/" + std::string(140, 'x');  // nothing listens there
    // The open goes on in the background; its end is posted, then taken on this thread.
    std::atomic<bool> ready{false};
    // This port is called from the background open, so the flag is atomic.
    Ports().url_opened = [&ready] { ready.store(true); };
    const auto finish = [&] {
        EXPECT_TRUE(OpenPending());
        EXPECT_TRUE(Media().opening);
        ASSERT_TRUE(lumen::testing::WaitFor([&] { return ready.load(); }));
        ready.store(false);
        // The finished open is taken on this thread; after that no open is pending and no stream
        // exists.
        FinishPendingOpen();
        EXPECT_FALSE(OpenPending());
        EXPECT_FALSE(Media().opening);
        EXPECT_EQ(Media().output_stream, 0u);
    };
    bool opened = true;
    // Set before the call, this callback lets `opened` be seen going from true to false.
    WhenOpened([&opened](bool ok) { opened = ok; });
    ASSERT_TRUE(OpenUrl(url, false));
    // It is registered again after OpenUrl, so the result of this open reaches it.
    WhenOpened([&opened](bool ok) { opened = ok; });
    finish();
    EXPECT_FALSE(opened);
    ASSERT_EQ(ui.messages.size(), 1u);
    // The message shows the first 100 characters of the URL, then "...", then the error text and
    // its code.
    EXPECT_NE(ui.messages[0].find(url.substr(0, 100) + "...\n\nError: "), std::string::npos)
        << ui.messages[0];
    EXPECT_NE(ui.messages[0].find(" (code "), std::string::npos);
    ui.messages.clear();
    // true asks for a quiet open: the same failure shows no message.
    ASSERT_TRUE(OpenUrl(url, true));
    finish();
    EXPECT_TRUE(ui.messages.empty()) << "quiet";
}

TEST_F(OpenMediaTest, RateSetsTheOutputSampleRate) {
    WriteSineWav(folder / "a.wav", 1.0, 44100, 2);
    store::AppSettings().rate = 1.5f;
    ASSERT_TRUE(OpenMedia((folder / "a.wav").string()));
    float freq = 0;
    ASSERT_TRUE(audio::ChannelGetAttribute(Media().output_stream, audio::kAttribFreq, &freq));
    // The output runs at the file's rate times the playback rate: 44100 × 1.5 = 66150.
    EXPECT_FLOAT_EQ(freq, 66150.0f);
    EXPECT_EQ(Media().kind, MediaKind::kAudio);
    EXPECT_EQ(Media().decoding_source, 0u) << "the SoundTouch stream owns the source";
    // A separate stream is kept for information, apart from the played one.
    EXPECT_NE(Media().information_stream, 0u);
}

TEST_F(OpenMediaTest, EffectsRingOutOnlyWhereTheEndOfTheItemStopsPlaying) {
    const std::string a = (folder / "a.wav").string();
    const std::string b = (folder / "b.wav").string();
    WriteSineWav(a, 1.0, 44100, 2);
    WriteSineWav(b, 1.0, 44100, 2);
    struct Case {
        const char* name;
        int effect;  // -1: none
        std::vector<std::string> list;
        int current;
        int repeat;
        bool auto_advance;
        bool rings;
    };
    const std::vector<Case> cases = {
        {"echo, the only item", effects::kEcho, {a}, 0, 0, true, true},
        {"reverb, the last item", effects::kReverb, {a, b}, 1, 0, true, true},
        {"echo, another item follows", effects::kEcho, {a, b}, 0, 0, true, false},
        {"echo, no auto-advance", effects::kEcho, {a, b}, 0, 0, false, true},
        {"echo, repeat all", effects::kEcho, {a}, 0, 2, true, false},
        {"no effect that rings", effects::kCompressor, {a}, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store::Settings& settings = store::AppSettings();
        settings = store::Settings{};
        if (c.effect == effects::kReverb) settings.reverb_algorithm = 1;
        // The guard keeps the -1 meaning "no effect" from being used as an index.
        if (c.effect > 0) settings.dsp_enabled[static_cast<size_t>(c.effect)] = true;
        int repeat = c.repeat;
        bool auto_advance = c.auto_advance;
        // The options point at this pass's locals; repeat 2 is the "repeat all" case.
        playlist::SetPlaylistOptions({nullptr, &repeat, &auto_advance, nullptr});
        playlist::ReplacePlaylist(c.list);
        playlist::Playlist().current = c.current;
        ASSERT_TRUE(OpenMedia(c.list[static_cast<size_t>(c.current)]));
        float tail = -1;
        ASSERT_TRUE(audio::ChannelGetAttribute(Media().output_stream, audio::kAttribTail, &tail));
        // A positive tail means effects keep sounding after the item ends. That happens only when
        // playback stops there: the only item, the last item, or no auto-advance.
        EXPECT_EQ(tail > 0, c.rings) << tail;
        // The options are cleared before repeat and auto_advance go out of scope.
        playlist::SetPlaylistOptions({});
    }
    CloseAudio();
}

TEST_F(OpenMediaTest, TheChosenEngineBuildsThePlayedStream) {
    WriteSineWav(folder / "a.wav", 2.0, 44100, 2);
    // Engine 0 comes last, and it is the one that takes over the decode channel.
    for (int algorithm : {1, 2, 0}) {
        store::AppSettings().tempo_algorithm = algorithm;
        ASSERT_TRUE(OpenMedia((folder / "a.wav").string())) << algorithm;
        EXPECT_EQ(tempo::CurrentTempoProcessor()->Kind(), algorithm);
        // Speedy and Signalsmith read the decode channel themselves: the caller keeps it.
        EXPECT_EQ(Media().decoding_source != 0, algorithm != 0) << algorithm;
        // Every engine reports the same length for the same two-second file.
        EXPECT_NEAR(tempo::CurrentTempoProcessor()->GetLength(), 2.0, 0.01) << algorithm;
    }
}

TEST_F(OpenMediaTest, RememberedPositionsOnlyForLongEnoughFiles) {
    ASSERT_TRUE(store::OpenDatabase(folder / "Lumenplayer.db"));
    store::AppSettings().remember_pos_minutes = 10;
    const std::string nine = (folder / "nine.wav").string();
    const std::string ten = (folder / "ten.wav").string();
    // A sample rate of 1000 keeps the nine-minute and ten-minute files small.
    WriteSineWav(nine, 9 * 60, 1000);
    WriteSineWav(ten, 10 * 60, 1000);
    for (const std::string& file : {nine, ten}) {
        ASSERT_TRUE(OpenMedia(file));
        SeekTo(123.0);
        store::SaveRememberedPosition(file);
    }
    // A file shorter than remember_pos_minutes gets no position saved.
    EXPECT_EQ(store::GetFilePosition(nine), 0.0) << "shorter than the threshold";
    EXPECT_NEAR(store::GetFilePosition(ten), 123.0, 0.5);

    // Opening the ten-minute file again starts where it was left.
    ASSERT_TRUE(OpenMedia(nine));
    // Only from here on does opening ask the database for a position, so the first open of the
    // nine-minute file ignored it.
    Ports().remembered_position = [](const std::string& path) {
        return store::RememberedPosition(path);
    };
    ASSERT_TRUE(OpenMedia(ten));
    EXPECT_NEAR(tempo::CurrentTempoProcessor()->GetPosition(), 123.0, 0.5);
}

TEST_F(OpenMediaTest, SeekingClampsAndPauseRewinds) {
    WriteSineWav(folder / "a.wav", 20.0, 8000);
    ASSERT_TRUE(OpenMedia((folder / "a.wav").string()));
    tempo::TempoProcessor* engine = tempo::CurrentTempoProcessor();
    SeekTo(10);
    // From 10 s, going back 30 stops at 0.
    SeekBy(-30);
    EXPECT_NEAR(engine->GetPosition(), 0.0, 0.05);
    // Going forward past the end stops at the length, 20 s.
    SeekBy(1000);
    EXPECT_NEAR(engine->GetPosition(), 20.0, 0.05);

    store::AppSettings().rewind_on_pause_ms = 2000;
    SeekTo(1.0);
    Pause();
    // A pause at 1 s rewinds 2000 ms, which stops at 0, and the channel stays paused, not stopped.
    EXPECT_NEAR(engine->GetPosition(), 0.0, 0.05);
    EXPECT_EQ(audio::ChannelIsActive(Media().output_stream), audio::kActivePaused);
}

}  // namespace
}  // namespace lumen::playback
