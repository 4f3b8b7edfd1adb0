/*
 * Tests SpeechDispatcherOutput against a FakeSpeechDispatcher it reaches through SPEECHD_ADDRESS,
 * along with the two screen-reader detection helpers. Each output test creates the fake on a
 * socket inside a temporary folder and sets the environment before it constructs the output. It
 * then calls Say or Stop followed by WaitIdle and inspects what the fake recorded. The fake
 * records on its own thread, so WaitForSpoken polls until the expected messages arrive.
 */
#include "speech/speech_dispatcher_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "speech/fake_speech_dispatcher.h"
#include "speech/screen_reader.h"
#include "support/temp_folder.h"

namespace lumen::speech {
namespace {
using lumen::testing::FakeSpeechDispatcher;
using lumen::testing::ScopedEnv;
using lumen::testing::TempFolder;
using lumen::testing::WriteFile;
using namespace std::chrono_literals;

// Waits (bounded) until the fake has received `count` messages.
std::vector<std::string> WaitForSpoken(const FakeSpeechDispatcher& fake, size_t count) {
    // At most 200 polls 10 ms apart, about two seconds; after that it returns whatever arrived, so
    // a lost message fails the comparison instead of hanging the test.
    for (int i = 0; i < 200 && fake.Spoken().size() < count; ++i) std::this_thread::sleep_for(10ms);
    return fake.Spoken();
}

TEST(SpeechDispatcherOutputTest, SpeaksOnlyWhileAScreenReaderRuns) {
    TempFolder folder;
    FakeSpeechDispatcher fake(folder / "speechd.sock");
    ScopedEnv address("SPEECHD_ADDRESS", fake.Address().c_str());
    std::atomic<bool> screen_reader{false};
    // The predicate reads screen_reader on every call, so the test can switch the screen reader on
    // and off between Say calls.
    SpeechDispatcherOutput output([&] { return screen_reader.load(); }, 0ms);

    output.Say("not heard", true);
    output.WaitIdle();
    EXPECT_TRUE(fake.Spoken().empty());

    screen_reader = true;
    output.Stop();
    output.Say("Playing, Track 1\nsecond line", true);
    output.WaitIdle();
    // The newline in the spoken text is expected to arrive as a space.
    EXPECT_EQ(WaitForSpoken(fake, 1), std::vector<std::string>{"Playing, Track 1 second line"});
    // The Stop before this Say is expected to reach the fake as at least one CANCEL command.
    EXPECT_GE(fake.Cancels(), 1);

    screen_reader = false;
    output.Say("quiet again", true);
    output.WaitIdle();
    // The sleep gives any message still in flight time to arrive, so a count of 1 shows that the
    // third Say was dropped.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(fake.Spoken().size(), 1u);
}

// The rule that lets the screen reader and the player share one voice: ours at "text" (any
// "message" of the screen reader cuts it short), an interrupting one cuts everyone off first, a
// stop silences only us.
TEST(SpeechDispatcherOutputTest, TextPriorityCancelAllToInterruptCancelSelfToStop) {
    TempFolder folder;
    FakeSpeechDispatcher fake(folder / "speechd.sock");
    ScopedEnv address("SPEECHD_ADDRESS", fake.Address().c_str());
    SpeechDispatcherOutput output([] { return true; }, 0ms);

    output.Say("Volume 50%", true);
    output.WaitIdle();
    output.Stop();
    output.WaitIdle();
    output.Say("queued after", false);
    output.WaitIdle();
    // Waiting for both messages first ensures that Commands holds the whole sequence before it is
    // filtered.
    ASSERT_EQ(WaitForSpoken(fake, 2).size(), 2u);
    // An interrupting Say sends CANCEL ALL before its priority, Stop sends CANCEL SELF, and the
    // non-interrupting Say sends no cancel.
    std::vector<std::string> wanted = {
        "CANCEL ALL",  "SET SELF PRIORITY TEXT", "SPEAK Volume 50%",
        "CANCEL SELF", "SET SELF PRIORITY TEXT", "SPEAK queued after"};
    std::vector<std::string> got;
    // Keeps only cancel, priority and speak commands, so other settings the client may send do not
    // affect the comparison.
    for (const std::string& command : fake.Commands())
        if (command.rfind("SET SELF PRIORITY", 0) == 0 || command.rfind("CANCEL", 0) == 0 ||
            command.rfind("SPEAK", 0) == 0)
            got.push_back(command);
    EXPECT_EQ(got, wanted);
}

TEST(SpeechDispatcherOutputTest, MissingServiceNeverBlocksAndIsRetried) {
    TempFolder folder;
    // The address names a socket that does not exist yet.
    ScopedEnv address("SPEECHD_ADDRESS",
                      ("unix_socket:" + (folder / "later.sock").string()).c_str());
    SpeechDispatcherOutput output([] { return true; }, 0ms);

    auto start = std::chrono::steady_clock::now();
    output.Say("lost", true);  // hands over and returns at once
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
    output.WaitIdle();

    // The fake binds the same path only now; the next Say is expected to connect instead of giving
    // up for good.
    FakeSpeechDispatcher fake(folder / "later.sock");
    output.Say("heard after restart", true);
    output.WaitIdle();
    EXPECT_EQ(WaitForSpoken(fake, 1), std::vector<std::string>{"heard after restart"});
}

TEST(ScreenReaderTest, OrcaProcessOfThisUserCounts) {
    TempFolder proc;
    const std::string uid = std::to_string(getuid());
    // Writes a fake process entry: a status file with a Uid line and a cmdline made of
    // NUL-separated arguments.
    auto process = [&](const char* pid, const std::string& cmdline, const std::string& owner) {
        WriteFile(proc / pid / "status", "Name:\tx\nUid:\t" + owner + "\t" + owner + "\n");
        WriteFile(proc / pid / "cmdline", cmdline);
    };
    // The explicit length 14 keeps the trailing NUL, because the 13-character path is followed by
    // that separator.
    process("100", std::string("/usr/bin/bash\0", 14), uid);
    // "self" is not numeric, so it is skipped even though it runs orca for this user.
    process("self", std::string("/usr/bin/orca\0", 14), uid);  // not a pid folder
    EXPECT_FALSE(OrcaProcessRunning(proc.path()));
    // Chooses an owner other than the current user: "1000" when the test runs as root and "0"
    // otherwise.
    process("200", std::string("/usr/bin/orca\0--replace\0", 24), uid == "0" ? "1000" : "0");
    EXPECT_FALSE(OrcaProcessRunning(proc.path())) << "another user's screen reader";
    // Here orca is the second argument, under an interpreter, and it still counts; 31 is 16 + 1 +
    // 13 + 1 bytes.
    process("300", std::string("/usr/bin/python3\0/usr/bin/orca\0", 31), uid);
    EXPECT_TRUE(OrcaProcessRunning(proc.path()));
}

TEST(ScreenReaderTest, NoSessionBusMeansNoScreenReaderOnTheBus) {
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    EXPECT_FALSE(ScreenReaderEnabledOnAccessibilityBus());
}

}  // namespace
}  // namespace lumen::speech
