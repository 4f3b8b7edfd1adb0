/*
 * Tests recording of what is played. RecordingFileName builds a file name from a pattern, a format
 * index and a time. ToggleRecording starts and stops a capture of the playing sound into that file
 * under the recording folder. The fixture prepares text tables, settings, a fake UI, a speech
 * queue feeding a recorder and a running output. The tests check both the spoken announcements and
 * the written file.
 */
#include "playback/recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "audio/file_source.h"
#include "audio/sound_measure.h"
#include "base/text_table.h"
#include "playback/audio_output.h"
#include "playback/open_media.h"
#include "playback/playback_ports.h"
#include "speech/speech_output.h"
#include "speech/speech_queue.h"
#include "store/settings_file.h"
#include "support/fake_shell.h"
#include "support/speech_recorder.h"
#include "support/temp_folder.h"
#include "support/wav_writer.h"

namespace lumen::playback {
namespace {
namespace fs = std::filesystem;
using lumen::testing::TempFolder;

using Recorder = lumen::testing::SpeechRecorder;

TEST(RecordingNameTest, PlaceholdersInBothLanguagesThenStrftime) {
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from zero, so month field 11 appears as "12" in the
    // expected names.
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 14;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    struct Case {
        const char* pattern;
        int format;
        const char* name;
    };
    // French and English placeholders give zero-padded fields, plain strftime codes are expanded
    // too, and "{annee}" without the accent also works. Format indices 0 to 3 give wav, mp3, ogg
    // and flac, while 7, outside them, gives wav.
    for (const Case& c :
         {Case{"show_{année}-{mois}-{jour}", 0, "show_2026-12-14.wav"},
          Case{"{year}{month}{day}_{hour}{min}{sec}", 1, "20261214_090507.mp3"},
          Case{"{heure}h{minute}m{seconde}", 2, "09h05m07.ogg"},
          Case{"%Y-%m-%d_%H-%M-%S", 3, "2026-12-14_09-05-07.flac"}, Case{"{annee}", 7, "2026.wav"}})
        EXPECT_EQ(RecordingFileName(c.pattern, c.format, when), c.name) << c.pattern;
}

class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        store::AppSettings() = store::Settings{};
        // Files go to a "rec" subfolder and are named after the template "take", so a wav
        // recording becomes rec/take.wav.
        store::AppSettings().recording_path = (folder / "rec").string();
        store::AppSettings().recording_template = "take";
        Ports().ui = &ui;
        speech::InitSpeechQueue([] {}, &speech);
        ASSERT_TRUE(StartOutput());
    }
    void TearDown() override {
        // Recording is stopped first, while the output it records from is still running.
        StopRecording();
        StopOutput();
        speech::ShutdownSpeechQueue();
        Ports() = {};
    }
    std::vector<std::string> Spoken() {
        // Clearing first makes each call return only what was spoken since the previous one; as
        // the expectations show, drained announcements arrive joined into one string.
        speech.said.clear();
        speech::DrainSpeechQueue();
        return speech.said;
    }
    TempFolder folder;
    lumen::testing::FakeUi ui;
    Recorder speech;
};

TEST_F(RecordingTest, NothingPlayingNothingRecorded) {
    // With nothing opened the toggle only announces, and the recording folder is not even created.
    ToggleRecording();
    EXPECT_FALSE(IsRecording());
    EXPECT_EQ(Spoken(), std::vector<std::string>{"Nothing to record"});
    EXPECT_FALSE(fs::exists(folder / "rec"));
}

TEST_F(RecordingTest, RecordsWhatIsHeardIntoADecodableFile) {
    // Formats 0 and 3 are wav and flac; the 600 ms sleep lets real output time pass so the file
    // gets frames.
    for (int format : {0, 3}) {
        store::AppSettings().recording_format = format;
        lumen::testing::WriteSineWav(folder / "in.wav", 2.0, 44100, 2);
        ASSERT_TRUE(OpenMedia((folder / "in.wav").string()));
        ToggleRecording();
        ASSERT_TRUE(IsRecording());
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        ToggleRecording();
        EXPECT_FALSE(IsRecording());
        EXPECT_EQ(Spoken(), (std::vector<std::string>{"Recording started, Recording stopped"}));
        const fs::path file = folder / "rec" / (format == 0 ? "take.wav" : "take.flac");
        ASSERT_TRUE(fs::exists(file)) << file;
        int error = 0;
        auto source = audio::OpenFileSource(file, error);
        ASSERT_TRUE(source) << error;
        EXPECT_GT(source->LengthFrames(), 0);
        // Removing the file means each pass checks only the file it wrote.
        fs::remove(file);
    }
}

TEST_F(RecordingTest, ARecordingAtRateOnePointFiveHasThePlayedSpeedAndPitch) {
    store::AppSettings().recording_format = 0;
    // Rate 1.5 plays faster and higher, so the 1000 Hz tone should be recorded at 1500 Hz while
    // the file's sample rate stays 44100.
    store::AppSettings().rate = 1.5f;
    lumen::testing::WriteSineWav(folder / "in.wav", 4.0, 44100, 2, 1000.0);
    ASSERT_TRUE(OpenMedia((folder / "in.wav").string()));
    ToggleRecording();
    ASSERT_TRUE(IsRecording());
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ToggleRecording();
    const fs::path file = folder / "rec" / "take.wav";
    int error = 0;
    auto source = audio::OpenFileSource(file, error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->Format().sample_rate, 44100);
    const int64_t frames = std::min<int64_t>(source->LengthFrames(), 8192);
    // The 800 ms take must hold at least 8192 frames; only that many are analysed.
    ASSERT_GE(frames, 8192);
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    ASSERT_EQ(source->Read(samples.data(), frames), frames);
    const auto left = audio::testing::Channel(samples, 2, 0, 0, frames);
    // The tolerance is 0.5 percent, which is 7.5 Hz either side of 1500.
    EXPECT_NEAR(audio::testing::PeakFrequency(left, 1500, 30, 44100), 1500, 1500 * 0.005);
}

}  // namespace
}  // namespace lumen::playback
