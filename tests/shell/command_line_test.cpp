/*
 * Checks how ParseCommandLine separates options from paths, keeps only paths that exist, makes
 * relative paths absolute, and what the version and usage texts hold.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace lumen {
namespace {
using lumen::testing::TempFolder;
using lumen::testing::WriteFile;

TEST(CommandLineTest, OnlyExistingPathsAndKnownOptionsCount) {
    TempFolder folder;
    WriteFile(folder / "a.mp3", "x");
    WriteFile(folder / "b c.flac", "x");
    std::string a = (folder / "a.mp3").string();
    std::string b = (folder / "b c.flac").string();
    std::string dir = folder.path().string();
    // Only the two existing files and the folder are kept, in the order given; the unknown option,
    // the URL and the missing file are dropped.
    std::vector<std::string> args = {"lumenplayer",
                                     "--echo-speech",
                                     b,
                                     "--unknown",
                                     "http://example.com/stream",
                                     a,
                                     "/no/such/file.mp3",
                                     dir};
    std::vector<char*> argv;
    // argv points into the strings of args, which must stay alive through the parse.
    for (auto& arg : args) argv.push_back(arg.data());
    CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_TRUE(line.echo_speech);
    EXPECT_FALSE(line.show_help);
    EXPECT_FALSE(line.show_version);
    EXPECT_EQ(line.paths, (std::vector<std::string>{b, a, dir}));
}

// Relative paths are made absolute where they enter: the running instance, the saved state
// and the recent files would otherwise read them against another folder.
TEST(CommandLineTest, RelativePathsBecomeAbsolute) {
    TempFolder folder;
    WriteFile(folder / "m/long9.opus", "x");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    // "./m/../m" and "m" name the same folder and both are kept: duplicates are not removed.
    std::vector<std::string> args = {"lumenplayer", "m/long9.opus", "./m/../m", "m"};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    // The working folder is restored before any check, so later tests run where they started.
    std::filesystem::current_path(previous);
    // The expected base is the canonical folder, so the parsed paths must be resolved the same
    // way.
    const std::string base = std::filesystem::canonical(folder.path()).string();
    EXPECT_EQ(line.paths,
              (std::vector<std::string>{base + "/m/long9.opus", base + "/m", base + "/m"}));
}

TEST(CommandLineTest, VersionNamesProgramVersionAndCommit) {
    std::string version = VersionText();
    EXPECT_EQ(version.rfind("Lumenplayer 1.25 (", 0), 0u) << version;
    // rfind at 0 is a prefix test; matching the sample's length leaves exactly seven characters
    // for the commit before ")\n".
    EXPECT_EQ(version.size(), std::string("Lumenplayer 1.25 (0123456)\n").size());
    EXPECT_NE(UsageText().find("--echo-speech"), std::string::npos);
}

}  // namespace
}  // namespace lumen
