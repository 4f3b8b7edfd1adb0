/*
 * Tests the process-wide speech queue. Any thread may call speak, which enqueues text and calls
 * the wake-up callback given to InitSpeechQueue. DrainSpeechQueue, run here on the test thread,
 * hands everything queued to the SpeechOutput as one Stop plus one Say. RecordingOutput logs those
 * calls as strings so that their order can be compared. The fixture initialises the queue before
 * each test and shuts it down afterwards.
 */
#include "speech/speech_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "speech/speech_output.h"

namespace lumen::speech {
namespace {

class RecordingOutput : public SpeechOutput {
public:
    void Stop() override { events.push_back("<stop>"); }
    void Say(const std::string& text, bool interrupt) override {
        events.push_back(text + (interrupt ? " [interrupt]" : ""));
    }
    std::vector<std::string> events;
};

class SpeechQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter is atomic because speak may run on worker threads, as in
        // ManyThreadsLoseNothing.
        InitSpeechQueue([this] { ++wakeups_; }, &output_);
    }
    void TearDown() override { ShutdownSpeechQueue(); }
    RecordingOutput output_;
    std::atomic<int> wakeups_{0};
};

TEST_F(SpeechQueueTest, AnnouncementsOfOneTurnAreOneUtterance) {
    speak("Track 2");
    speak("Volume 50%");
    EXPECT_EQ(wakeups_, 2) << "every call posts a wake-up";
    DrainSpeechQueue();
    // Both wake-ups are served by the first drain, which joins the two texts with ", " into a
    // single Say.
    DrainSpeechQueue();  // the second wake-up finds the queue empty
    EXPECT_EQ(output_.events,
              (std::vector<std::string>{"<stop>", "Track 2, Volume 50% [interrupt]"}));
}

TEST_F(SpeechQueueTest, EmptyTextsAndTheInterruptFlagOfTheOldest) {
    struct Case {
        std::vector<std::pair<std::string, bool>> queued;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{{"", true}}, {}},
        {{{"a", true}, {"", true}}, {"<stop>", "a,  [interrupt]"}},
        {{{"", true}, {"b", true}}, {"<stop>", "b [interrupt]"}},
        {{{"quiet", false}, {"loud", true}}, {"quiet, loud"}},
    };
    for (const Case& c : cases) {
        output_.events.clear();
        for (auto& [text, interrupt] : c.queued) speak(text, interrupt);
        DrainSpeechQueue();
        EXPECT_EQ(output_.events, c.expected);
    }
}

TEST_F(SpeechQueueTest, ManyThreadsLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 100; ++i) speak("x");
        });
    for (auto& thread : threads) thread.join();
    DrainSpeechQueue();
    ASSERT_EQ(output_.events.size(), 2u);
    // 400 calls of "x" give 399 pieces "x, " (1197 bytes), the final "x" (1 byte) and "
    // [interrupt]" (12 bytes): 1210 in all; events[0] is the Stop.
    EXPECT_EQ(output_.events[1].size(), std::string("x, ").size() * 399 + 1 + 12);
}

// A tag or a stream title can be megabytes long; what is said is cut to a few thousand bytes,
// never inside a character.
TEST_F(SpeechQueueTest, AnUtteranceIsCapped) {
    // 2 << 20 is 2 MiB of 'a'; "never heard" joins the same utterance after it and is cut off by
    // the cap.
    speak(std::string(2 << 20, 'a'));
    speak("never heard");
    DrainSpeechQueue();
    ASSERT_EQ(output_.events.size(), 2u);
    EXPECT_LE(output_.events[1].size(), 4000u + std::string(" [interrupt]").size());
    output_.events.clear();
    std::string accented;
    // 3000 two-byte characters make 6000 bytes, which is over the cap, so the cut must land on an
    // even byte count.
    for (int i = 0; i < 3000; ++i) accented += "\xC3\xA9";
    speak(accented);
    DrainSpeechQueue();
    // Removes the " [interrupt]" suffix before the length is checked.
    const std::string said = output_.events.at(1).substr(0, output_.events[1].rfind(" ["));
    EXPECT_EQ(said.size() % 2, 0u) << "whole characters only";
    EXPECT_EQ(said.substr(0, 4), "\xC3\xA9\xC3\xA9");
}

TEST_F(SpeechQueueTest, AfterShutdownSpeakDoesNothing) {
    speak("queued before shutdown");
    ShutdownSpeechQueue();
    // Shutdown produces a Stop but does not say the text still queued.
    EXPECT_EQ(output_.events, std::vector<std::string>{"<stop>"});
    std::thread late([] { speak("from a late worker"); });
    late.join();
    DrainSpeechQueue();
    EXPECT_EQ(output_.events, std::vector<std::string>{"<stop>"});
    // Only the call made before shutdown posted a wake-up; the late call neither queued nor woke
    // anything.
    EXPECT_EQ(wakeups_, 1);
}

TEST_F(SpeechQueueTest, AKeyPressSilencesUsAndDropsWhatIsNotSaidYet) {
    speak("from a worker, not yet said");
    SilenceSpeech();
    DrainSpeechQueue();
    // The text queued before SilenceSpeech is dropped, and only a Stop is recorded.
    EXPECT_EQ(output_.events, std::vector<std::string>{"<stop>"});
    speak("Volume 50%");
    DrainSpeechQueue();
    EXPECT_EQ(output_.events,
              (std::vector<std::string>{"<stop>", "<stop>", "Volume 50% [interrupt]"}));
}

TEST(SpeechQueueBeforeInitTest, DroppedWithoutTrace) {
    // Nothing is queued before InitSpeechQueue; the text is not replayed after it, and no callback
    // exists yet to wake.
    speak("too early");
    RecordingOutput output;
    int wakeups = 0;
    InitSpeechQueue([&wakeups] { ++wakeups; }, &output);
    DrainSpeechQueue();
    EXPECT_TRUE(output.events.empty()) << "nothing said before the queue existed is kept";
    EXPECT_EQ(wakeups, 0);
    ShutdownSpeechQueue();
}

}  // namespace
}  // namespace lumen::speech
