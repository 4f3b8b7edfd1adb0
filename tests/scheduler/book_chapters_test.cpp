// An M4B audiobook made by ffmpeg from an ffmetadata chapter file: its marks come from the
// container's chapter list, and the chapter commands land on them and speak their names.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_library.h"
#include "base/text_table.h"
#include "playback/audio_output.h"
#include "playback/chapters.h"
#include "playback/media_state.h"
#include "playback/now_playing.h"
#include "playback/open_media.h"
#include "playback/playback_ports.h"
#include "playback/transport.h"
#include "playlist/playlist.h"
#include "speech/speech_queue.h"
#include "store/settings_file.h"
#include "support/fake_shell.h"
#include "support/fresh_player.h"
#include "support/speech_recorder.h"

namespace lumen::playback {
namespace {

const std::string kBook = std::string(LUMEN_SCHEDULER_FIXTURE_DIR) + "/book.m4b";

class BookChaptersTest : public ::testing::Test {
protected:
    // Every test starts from a reset player and an empty chapter list.
    void SetUp() override {
        lumen::testing::ResetPlayer();
        ClearChapters();
        Ports().ui = &ui;
        // OpenMedia reaches the chapter loader through this port, so without it the opened book
        // would have no chapters.
        Ports().load_chapters = [](uint32_t stream) { LoadChapters(stream); };
        // The recorder captures every utterance, which Spoken() reads back.
        speech::InitSpeechQueue([] {}, &speech);
        ASSERT_TRUE(StartOutput());
    }
    void TearDown() override {
        StopOutput();
        speech::ShutdownSpeechQueue();
        // Clearing the ports drops the pointer to this fixture's ui before the fixture is
        // destroyed.
        Ports() = {};
        ClearChapters();
        playlist::ResetPlaylist();
    }
    // Clears the recorder and then drains the queue, so only what was queued since the last call
    // is returned.
    std::vector<std::string> Spoken() {
        speech.said.clear();
        speech::DrainSpeechQueue();
        return speech.said;
    }
    lumen::testing::FakeUi ui;
    lumen::testing::SpeechRecorder speech;
};

// The book has no chapter tags, so the marks come from the container: starts at 0, 5 and 10
// seconds.
TEST_F(BookChaptersTest, TheContainerListIsReadWhenNoTagHasChapters) {
    playlist::ReplacePlaylist({kBook});
    ASSERT_TRUE(OpenMedia(kBook)) << (ui.messages.empty() ? "" : ui.messages[0]);
    const std::vector<Chapter>& chapters = Chapters();
    ASSERT_EQ(chapters.size(), 3u);
    const char* const titles[] = {"Opening", "The Middle", "Épilogue"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(chapters[i].start, 5.0 * static_cast<double>(i), 1e-3) << i;
        EXPECT_EQ(chapters[i].title, titles[i]) << i;
    }
}

TEST_F(BookChaptersTest, NextAndPreviousLandOnTheStartsAndSpeakTheNames) {
    playlist::ReplacePlaylist({kBook});
    ASSERT_TRUE(OpenMedia(kBook));
    // Pausing stops the position from moving between steps. The Spoken() call after it throws away
    // anything said on opening.
    Pause();
    Spoken();
    struct Step {
        bool next;
        bool moved;
        double lands_at;
        std::vector<std::string> said;
    };
    // Going back from chapter 1's own start still counts as a move: it lands at 0 and says
    // "Beginning".
    const Step steps[] = {
        {true, true, 5.0, {"Chapter 2: The Middle"}},
        {true, true, 10.0, {"Chapter 3: Épilogue"}},
        {true, false, 10.0, {}},  // nothing after the last chapter
        {false, true, 5.0, {"Chapter 2: The Middle"}},
        {false, true, 0.0, {"Chapter 1: Opening"}},
        {false, true, 0.0, {"Beginning"}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        EXPECT_EQ(step.next ? NextChapter() : PreviousChapter(), step.moved) << i;
        // Let the flushed stream settle before its position is read again.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_NEAR(CurrentPositionSeconds(), step.lands_at, 0.05) << i;
        EXPECT_EQ(Spoken(), step.said) << i;
    }

    // More than three seconds into a chapter, "previous" goes back to its own start.
    SeekTo(8.5);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(PreviousChapter());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NEAR(CurrentPositionSeconds(), 5.0, 0.05);
    EXPECT_EQ(Spoken(), std::vector<std::string>{"Chapter 2: The Middle"});
}

// Each entry is "seconds=title", split at the first '=', so "a=b" keeps its second '='. Chapters
// are sorted by start, and a chapter with no title is named by its place after sorting: the
// 30-second entry sorts second and becomes "Chapter 2". Entries with no '=', no number or a
// negative start are dropped.
TEST(ContainerChapterListTest, EntriesBecomeSortedChapters) {
    struct Case {
        std::vector<std::string> entries;
        std::vector<Chapter> chapters;
    };
    const Case cases[] = {
        {{"0.000=Intro", "12.500=Two"}, {{0, "Intro"}, {12.5, "Two"}}},
        {{"30.000=", "0.000=a=b"}, {{0, "a=b"}, {30, "Chapter 2"}}},  // untitled: its place
        {{"garbage", "=x", "-1.000=neg", "5.000"}, {}},               // malformed entries
    };
    for (const Case& c : cases) {
        const std::vector<Chapter> got = ChaptersFromContainerList(c.entries);
        ASSERT_EQ(got.size(), c.chapters.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].start, c.chapters[i].start);
            EXPECT_EQ(got[i].title, c.chapters[i].title);
        }
    }
}

}  // namespace
}  // namespace lumen::playback
