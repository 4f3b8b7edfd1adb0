#include "shell/command_line.h"

#include <gtest/gtest.h>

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
    std::vector<std::string> args = {"lumenplayer",
                                     "--echo-speech",
                                     b,
                                     "--unknown",
                                     "http://example.com/stream",
                                     a,
                                     "/no/such/file.mp3",
                                     dir};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_TRUE(line.echo_speech);
    EXPECT_FALSE(line.show_help);
    EXPECT_FALSE(line.show_version);
    EXPECT_EQ(line.paths, (std::vector<std::string>{b, a, dir}));
}

TEST(CommandLineTest, VersionNamesProgramVersionAndCommit) {
    std::string version = VersionText();
    EXPECT_EQ(version.rfind("Lumenplayer 1.25 (", 0), 0u) << version;
    EXPECT_EQ(version.size(), std::string("Lumenplayer 1.25 (0123456)\n").size());
    EXPECT_NE(UsageText().find("--echo-speech"), std::string::npos);
}

}  // namespace
}  // namespace lumen
