/*
 * Tests the file logger: StartLog opens the log at a path, creating its folders, and Log and
 * LogFormat append stamped lines until StopLog. The tests check the line format and start/stop
 * lines, cutting formatted text at 2047 bytes, and rotation to a ".old" file at kLogRotateBytes.
 * They also check that lines written from several threads stay whole, and that an unwritable path
 * is ignored without error. Each test stops the log on teardown, so none leaves it open for the
 * next.
 */
#include "base/log.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace lumen {
namespace {
namespace fs = std::filesystem;
using lumen::testing::ReadFile;
using lumen::testing::TempFolder;
using lumen::testing::WriteFile;

class LogTest : public ::testing::Test {
protected:
    // Stopping in TearDown also runs when an assertion ends a test early.
    void TearDown() override { StopLog(); }
    TempFolder folder_;
    fs::path path_ = folder_ / "state/Lumenplayer/lumenplayer.log";
    fs::path old_ = folder_ / "state/Lumenplayer/lumenplayer.log.old";
};

TEST_F(LogTest, LinesHaveStampCategoryAndCrLf) {
    StartLog(path_);
    Log("MPV", "loading libmpv.so.2");
    LogFormat("TEST", "%d files, %s", 3, "ok");
    StopLog();
    Log("LATE", "dropped after stop");

    // Each line must read "[YYYY-MM-DD HH:MM:SS] [CATEGORY] text" followed by "\r". getline
    // removes only the "\n", so the "\r" that remains proves CRLF endings.
    const std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] \[([A-Z]+)\] (.*)\r)");
    std::istringstream lines(ReadFile(path_));
    std::vector<std::pair<std::string, std::string>> seen;
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, line)) << text;
        seen.emplace_back(m[1], m[2]);
    }
    // The logger writes its own INIT and EXIT lines. The LATE line, logged after StopLog, must not
    // appear.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"INIT", "Lumenplayer logger started"},
        {"MPV", "loading libmpv.so.2"},
        {"TEST", "3 files, ok"},
        {"EXIT", "Lumenplayer logger stopped"}};
    EXPECT_EQ(seen, expected);
}

// 2047 'y' bytes directly followed by CRLF, and no run of 2048, show the formatted text is cut at
// exactly 2047 bytes.
TEST_F(LogTest, FormattedTextIsCutAt2047Bytes) {
    StartLog(path_);
    std::string long_text(5000, 'y');
    LogFormat("CUT", "%s", long_text.c_str());
    std::string content = ReadFile(path_);
    EXPECT_NE(content.find(std::string(2047, 'y') + "\r\n"), std::string::npos);
    EXPECT_EQ(content.find(std::string(2048, 'y')), std::string::npos);
}

// Size is checked before each write. The file starts at kLogRotateBytes - 1, below the limit, so
// the start line is appended. The next Log sees the file over the limit and moves it to ".old"
// first.
TEST_F(LogTest, RotatesAtExactlyOneMebibyte) {
    fs::create_directories(path_.parent_path());
    WriteFile(path_, std::string(kLogRotateBytes - 1, 'a'));
    StartLog(path_);  // writes the start line onto a log one byte short: no rotation
    EXPECT_FALSE(fs::exists(old_));
    EXPECT_GT(fs::file_size(path_), kLogRotateBytes);

    Log("T", "first after the limit");  // the log is now over 1 MiB: rotated first
    ASSERT_TRUE(fs::exists(old_));
    EXPECT_EQ(ReadFile(old_).substr(0, 10), std::string(10, 'a'));
    EXPECT_NE(ReadFile(path_).find("first after the limit"), std::string::npos);
    // Under 200 bytes shows the new file holds only the fresh line.
    EXPECT_LT(fs::file_size(path_), 200u);

    // A log of exactly 1 MiB is rotated too, and the second rotation replaces the old log.
    WriteFile(path_, std::string(kLogRotateBytes, 'b'));
    // A file of exactly kLogRotateBytes rotates too. The old file then measures exactly
    // kLogRotateBytes, which shows "second" went to the new file and the previous ".old" was
    // replaced.
    Log("T", "second");
    EXPECT_EQ(fs::file_size(old_), kLogRotateBytes);
    EXPECT_EQ(ReadFile(old_).substr(0, 10), std::string(10, 'b'));
    EXPECT_NE(ReadFile(path_).find("second"), std::string::npos);
}

TEST_F(LogTest, LinesFromManyThreadsAreNeverMixed) {
    StartLog(path_);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // Thread t writes lines of one letter with a unique length: t=2 writes 174 copies of
            // 'm'. An interleaved line then fails the length-and-letter check.
            std::string body(100 + t * 37, static_cast<char>('k' + t));
            for (int i = 0; i < 500; ++i) Log("THREAD", body);
        });
    for (auto& thread : threads) thread.join();
    StopLog();

    std::istringstream lines(ReadFile(path_));
    int thread_lines = 0;
    for (std::string text; std::getline(lines, text);) {
        if (text.find("[THREAD] ") == std::string::npos) continue;
        // The stamp "[YYYY-MM-DD HH:MM:SS]" ends at index 20 and "[THREAD]" starts at 22.
        // Searching from 22 skips the stamp's "] " and finds the category's at 29.
        std::string body = text.substr(text.find("] ", 22) + 2);
        ASSERT_FALSE(body.empty());
        ASSERT_EQ(body.back(), '\r');
        body.pop_back();
        char c = body[0];
        ASSERT_EQ(body, std::string(100 + (c - 'k') * 37, c));
        ++thread_lines;
    }
    // 4 threads each write 500 lines, so exactly 2000 lines must be found.
    EXPECT_EQ(thread_lines, 2000);
}

TEST_F(LogTest, UnwritableLogIsSilentlyDropped) {
    // A regular file stands where the log's folder should be, so the log can never be created.
    fs::path blocked = folder_ / "file-not-folder";
    WriteFile(blocked, "x");
    StartLog(blocked / "lumenplayer.log");
    Log("T", "nowhere to go");  // must neither throw nor crash
    LogFormat("T", "%s", "still fine");
    EXPECT_EQ(ReadFile(blocked), "x") << "what stands in the way is left alone";
}

}  // namespace
}  // namespace lumen
