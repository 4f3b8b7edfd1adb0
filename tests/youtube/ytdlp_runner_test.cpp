/*
 * Checks how yt-dlp is found and run. FindYtdlp looks through the installed copy, the lib folder,
 * the program folder and then the search path. RunYtdlp and RunYtdlpProcess start the chosen
 * program with its arguments passed as they are, and merge its output and errors into cleaned
 * UTF-8. They also report start, exit code, timeout and cancellation.
 */
#include "youtube/ytdlp_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "support/temp_folder.h"
#include "youtube/fake_ytdlp.h"

namespace lumen::youtube {
namespace {

using lumen::testing::FakeYtdlp;
using lumen::testing::ReadFile;
using lumen::testing::TempFolder;
using lumen::testing::WriteFile;
using namespace std::chrono_literals;

// Writes a tiny executable shell script, making its folders first.
void MakeProgram(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path, "#!/bin/sh\necho here\n");
    chmod(path.c_str(), 0755);
}

TEST(YtdlpRunner, SearchOrder) {
    // Which of the places hold a copy, and which one wins.
    struct Case {
        bool installed, lib, program, path;
        const char* winner;
    };
    const Case cases[] = {
        {true, true, true, true, "installed"}, {false, true, true, true, "lib"},
        {false, false, true, true, "program"}, {false, false, false, true, "path"},
        {false, false, false, false, ""},
    };
    for (const auto& c : cases) {
        TempFolder root;
        YtdlpPlaces places;
        places.installed = root / "data/Lumenplayer/yt-dlp";
        places.lib_folder = root / "program/lib";
        places.program_folder = root / "program";
        // The empty entry between the two colons, and the folder that is never made, must both be
        // passed over.
        places.search_path = (root / "empty").string() + "::" + (root / "bin").string();
        std::filesystem::create_directories(root / "program/lib");
        if (c.installed) MakeProgram(places.installed);
        if (c.lib) MakeProgram(places.lib_folder / "yt-dlp");
        if (c.program) MakeProgram(places.program_folder / "yt-dlp");
        if (c.path) MakeProgram(root / "bin/yt-dlp");
        // An empty winner means nothing was found, so the expected path is empty.
        const std::string expected =
            std::string(c.winner) == "installed" ? places.installed.string()
            : std::string(c.winner) == "lib"     ? (places.lib_folder / "yt-dlp").string()
            : std::string(c.winner) == "program" ? (places.program_folder / "yt-dlp").string()
            : std::string(c.winner) == "path"    ? (root / "bin/yt-dlp").string()
                                                 : std::string();
        EXPECT_EQ(FindYtdlp(places).string(), expected) << c.winner;
    }
}

TEST(YtdlpRunner, PathEntriesMustBeExecutable) {
    TempFolder root;
    std::filesystem::create_directories(root / "a");
    // It is not executable, so the search passes it over for b even though a comes first.
    WriteFile(root / "a/yt-dlp", "not a program");  // mode 0644
    MakeProgram(root / "b/yt-dlp");
    YtdlpPlaces places;
    places.search_path = (root / "a").string() + ":" + (root / "b").string();
    EXPECT_EQ(FindYtdlp(places), root / "b/yt-dlp");
}

TEST(YtdlpRunner, MissingYtdlpGivesEmptyOutput) {
    SetYtdlpPath("/nonexistent/yt-dlp");
    EXPECT_FALSE(IsYtdlpAvailable());
    EXPECT_EQ(RunYtdlp({"--version"}), "");
    EXPECT_EQ(YtdlpVersion(), "");
    SetYtdlpPath({});
}

TEST(YtdlpRunner, ArgumentsArriveUnchangedAndRunNothing) {
    FakeYtdlp fake("echo done; echo oops >&2");
    TempFolder scratch;
    const std::string marker = (scratch / "x").string();
    const std::vector<std::string> arguments = {"--",
                                                "--exec touch " + marker,
                                                "$(touch " + marker + ")",
                                                "`touch " + marker + "`",
                                                "a; touch " + marker,
                                                "caf\xc3\xa9 'q' \"d\""};
    // Each argument reaches the script as one argv entry, unchanged. None is read as an option or
    // by a shell, so the marker never appears.
    const std::string output = RunYtdlp(arguments);
    // Error output is merged into the returned text.
    EXPECT_EQ(output, "done\noops\n");
    std::string expected;
    for (const auto& a : arguments) expected += a + "\n";
    EXPECT_EQ(fake.Args(), expected);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(YtdlpRunner, OutputIsCleanUtf8) {
    FakeYtdlp fake("printf 'caf\\303\\251 \\000zero \\377bad\\n'");
    // The NUL byte is dropped and the invalid \377 byte becomes U+FFFD, encoded as EF BF BD.
    EXPECT_EQ(RunYtdlp({}),
              "caf\xc3\xa9 zero \xef\xbf\xbd"
              "bad\n");
}

TEST(YtdlpRunner, VersionLineIsTrimmed) {
    FakeYtdlp fake("printf '2026.11.01 \\r\\n\\n'");
    // Trailing spaces, the carriage return and the blank line are trimmed from the first line.
    EXPECT_EQ(YtdlpVersion(), "2026.11.01");
}

TEST(YtdlpRunner, AHangingProcessIsKilledAndReaped) {
    // It keeps its output open and never ends; so does the child it started.
    FakeYtdlp fake("sleep 600 &\necho started\nwait");
    const YtdlpRun run = RunYtdlpProcess({}, 300ms);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.timed_out);
    EXPECT_EQ(run.output, "started\n");
}

TEST(YtdlpRunner, AProcessThatClosesItsOutputButStaysIsEndedToo) {
    // Here the pipe closes at once but the process lives on, so the limit must apply to the
    // process and not just to reading.
    FakeYtdlp fake("exec >/dev/null 2>&1; sleep 600");
    const YtdlpRun run = RunYtdlpProcess({}, 300ms);
    EXPECT_TRUE(run.timed_out);
}

TEST(YtdlpRunner, CancelEndsTheRun) {
    FakeYtdlp fake("sleep 600");
    std::atomic<bool> cancel{false};
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(50ms);
        cancel = true;
    });
    // The flag flips after 50 ms, far inside the five-minute limit, so the run ends as cancelled,
    // not timed out.
    const YtdlpRun run = RunYtdlpProcess({}, std::chrono::minutes(5), &cancel);
    canceller.join();
    EXPECT_TRUE(run.cancelled);
    EXPECT_FALSE(run.timed_out);
}

TEST(YtdlpRunner, ExitCodeIsReported) {
    FakeYtdlp fake("echo failing; exit 3");
    const YtdlpRun run = RunYtdlpProcess({});
    // A non-zero exit is returned as its code, with the output still kept.
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.output, "failing\n");
}

}  // namespace
}  // namespace lumen::youtube
