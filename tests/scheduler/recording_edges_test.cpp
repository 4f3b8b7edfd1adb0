// Recording's edge cases: the French placeholders on the real clock, a missing encoder falling
// back to WAV with its warning, a folder that cannot be written, and a live radio stream.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/encoder_ffmpeg.h"
#include "audio/file_source.h"
#include "base/text_table.h"
#include "playback/audio_output.h"
#include "playback/media_state.h"
#include "playback/open_media.h"
#include "playback/playback_ports.h"
#include "playback/recording.h"
#include "playlist/playlist.h"
#include "scheduler/live_radio_server.h"
#include "speech/speech_queue.h"
#include "store/settings_file.h"
#include "support/fake_shell.h"
#include "support/open_and_wait.h"
#include "support/speech_recorder.h"
#include "support/temp_folder.h"
#include "support/wav_writer.h"

namespace lumen::playback {
namespace {
namespace fs = std::filesystem;

class RecordingEdgesTest : public ::testing::Test {
protected:
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        // Settings start from defaults, with the recording file named "take" in its own "rec"
        // subfolder.
        store::AppSettings() = store::Settings{};
        store::AppSettings().recording_path = (folder / "rec").string();
        store::AppSettings().recording_template = "take";
        playlist::ResetPlaylist();
        ResetMediaState();
        Ports().ui = &ui;
        speech::InitSpeechQueue([] {}, &speech);
        ASSERT_TRUE(StartOutput());
        // A 3-second stereo sine at 44100 Hz is the source that plays while recording.
        lumen::testing::WriteSineWav(folder / "in.wav", 3.0, 44100, 2);
    }
    void TearDown() override {
        // Stopping any recording left by a failed test closes its file before output stops.
        StopRecording();
        StopOutput();
        speech::ShutdownSpeechQueue();
        Ports() = {};
        playlist::ResetPlaylist();
    }
    std::vector<std::string> Spoken() {
        speech.said.clear();
        speech::DrainSpeechQueue();
        return speech.said;
    }
    // Records `ms` of what plays, then stops.
    void RecordFor(int ms) {
        // The first toggle starts recording and the second stops it, so IsRecording must be true
        // in between.
        ToggleRecording();
        ASSERT_TRUE(IsRecording());
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        ToggleRecording();
    }
    // Returns −1 when the file cannot be opened as audio, so a check for more than 0 frames fails
    // both for a missing file and for an empty one.
    static int64_t DecodedFrames(const fs::path& file) {
        int error = 0;
        auto source = audio::OpenFileSource(file, error);
        return source ? source->LengthFrames() : -1;
    }
    lumen::testing::TempFolder folder;
    lumen::testing::FakeUi ui;
    lumen::testing::SpeechRecorder speech;
};

std::string Today(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    return std::string(text, std::strftime(text, sizeof text, format, &local));
}

TEST_F(RecordingEdgesTest, FrenchPlaceholdersNameTheFileByTodaysDate) {
    // The French placeholders are replaced by today's year, month and day. The default format
    // writes a WAV, hence the ".wav" suffix.
    store::AppSettings().recording_template = "emission_{année}-{mois}-{jour}";
    // The date is taken both before and after recording, because midnight may pass in between.
    const std::string before = "emission_" + Today("%Y-%m-%d") + ".wav";
    ASSERT_TRUE(OpenMedia((folder / "in.wav").string()));
    RecordFor(300);
    const std::string after = "emission_" + Today("%Y-%m-%d") + ".wav";
    // Either side of midnight.
    EXPECT_TRUE(fs::exists(folder / "rec" / before) || fs::exists(folder / "rec" / after))
        << before;
}

TEST_F(RecordingEdgesTest, AMissingEncoderFallsBackToWavWithItsWarning) {
    struct Case {
        int format;
        const char* codec;
        const char* warning;
    };
    const Case cases[] = {
        {1, "libmp3lame", "Lumenplayer: MP3 encoding failed.\nFalling back to WAV format."},
        {2, "libvorbis", "Lumenplayer: OGG encoding failed.\nFalling back to WAV format."},
        {3, "flac", "Lumenplayer: FLAC encoding failed.\nFalling back to WAV format."},
    };
    for (const Case& c : cases) {
        store::AppSettings().recording_format = c.format;
        // Hiding the codec makes its encoder fail to start. It is shown again right after
        // recording so the next case and test find it.
        audio::HideEncoderForTesting(c.codec, true);
        ui.messages.clear();
        ASSERT_TRUE(OpenMedia((folder / "in.wav").string()));
        Spoken();
        RecordFor(400);
        audio::HideEncoderForTesting(c.codec, false);
        EXPECT_EQ(ui.messages, std::vector<std::string>{c.warning}) << c.codec;
        // Both announcements are read back as a single spoken entry.
        EXPECT_EQ(Spoken(), std::vector<std::string>{"Recording started, Recording stopped"});
        EXPECT_GT(DecodedFrames(folder / "rec" / "take.wav"), 0) << c.codec;
        for (const char* other : {"take.mp3", "take.ogg", "take.flac"})
            EXPECT_FALSE(fs::exists(folder / "rec" / other)) << c.codec << " " << other;
        // Removing the WAV makes the next case prove it wrote its own file.
        fs::remove(folder / "rec" / "take.wav");
    }
}

TEST_F(RecordingEdgesTest, AFolderThatCannotBeWrittenIsReportedByTheEncoderFailure) {
    // A plain file stands where the folder's parent should be: nothing can be created below it.
    lumen::testing::WriteFile(folder / "plain", "not a folder");
    struct Case {
        int format;
        std::vector<std::string> first_messages;
    };
    // The WAV format gives only the start failure. MP3 first warns and falls back to WAV, and then
    // that fails too.
    const Case cases[] = {
        {0, {}},
        {1, {"Lumenplayer: MP3 encoding failed.\nFalling back to WAV format."}},
    };
    for (const Case& c : cases) {
        store::AppSettings().recording_format = c.format;
        store::AppSettings().recording_path = (folder / "plain" / "rec").string();
        ui.messages.clear();
        ASSERT_TRUE(OpenMedia((folder / "in.wav").string()));
        Spoken();
        ToggleRecording();
        EXPECT_FALSE(IsRecording());
        ASSERT_EQ(ui.messages.size(), c.first_messages.size() + 1) << c.format;
        for (size_t i = 0; i < c.first_messages.size(); ++i)
            EXPECT_EQ(ui.messages[i], c.first_messages[i]);
        // rfind at position 0 checks only the start of the message, because the error number that
        // follows can vary.
        EXPECT_EQ(ui.messages.back().rfind("Lumenplayer: Failed to start recording (error ", 0), 0u)
            << ui.messages.back();
        // Nothing is announced when recording never starts.
        EXPECT_TRUE(Spoken().empty());
    }
}

TEST_F(RecordingEdgesTest, ALiveStreamIsRecordedUntilItsStreamGoes) {
    // The server repeats the same MP3 frames forever with no length, so the stream never ends by
    // itself.
    lumen::testing::LiveRadioServer radio(
        lumen::testing::ReadFile(fs::path(LUMEN_SCHEDULER_FIXTURE_DIR) / "live.mp3"));
    ASSERT_TRUE(lumen::testing::OpenMediaAndWait(radio.Url()))
        << (ui.messages.empty() ? "" : ui.messages[0]);
    Spoken();
    ToggleRecording();
    ASSERT_TRUE(IsRecording());
    EXPECT_EQ(Spoken(), std::vector<std::string>{"Recording started"});
    // One second of live audio is recorded before the stream is replaced.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));

    // Opening something else frees the live stream and its encoder without a word; the flag
    // stays until the next toggle, which takes the stop branch.
    ASSERT_TRUE(OpenMedia((folder / "in.wav").string()));
    EXPECT_TRUE(IsRecording());
    EXPECT_TRUE(Spoken().empty());
    ToggleRecording();
    EXPECT_FALSE(IsRecording());
    EXPECT_EQ(Spoken(), std::vector<std::string>{"Recording stopped"});
    // The WAV written from the live stream holds decodable frames even though it was closed
    // without an announcement.
    EXPECT_GT(DecodedFrames(folder / "rec" / "take.wav"), 0);
}

}  // namespace
}  // namespace lumen::playback
