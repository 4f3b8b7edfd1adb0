// The quoting of the update script and the script itself run against a stand-in program
// folder (no network).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/temp_folder.h"
#include "updater/script_launcher.h"
#include "updater/update_script.h"

namespace lumen::updater {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// A minimal environment for every child process: a PATH to find the tools, and a fixed UTF-8
// locale so the result does not depend on the caller's settings.
const std::vector<std::string> kEnv = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};

// Whatever the text, sh reads the quoted word back as exactly that text.
TEST(UpdateScriptTest, QuotedWordsComeBackUnchanged) {
    // The texts mix quotes, expansions, command separators, a backslash, a newline, a leading
    // dash, non-ASCII letters, glob characters, a trailing space and the empty text. Left
    // unquoted, each would be changed or split by sh.
    const std::vector<std::string> texts = {
        "plain",     "with space", "it's",        "'",         "''", "\"double\"", "$HOME",
        "`id`",      "a;b&c|d",    "back\\slash", "new\nline", "-n", "é ü 音",     "*?[x]",
        "trailing ", "",           "$(echo x)"};
    TempFolder temp;
    for (const std::string& text : texts) {
        const fs::path out = temp / "out";
        // printf '%s' prints its argument as is, without reading escapes, so `out` holds exactly
        // the word sh parsed. Each round overwrites the file.
        testing::Process sh({"/bin/sh", "-c", "printf '%s' " + QuoteForShell(text)}, kEnv, out);
        ASSERT_EQ(sh.Wait(), 0) << text;
        EXPECT_EQ(ReadFile(out), text);
    }
    // A single quote ends the quoted run, adds an escaped quote and reopens the run, so it's
    // becomes 'it'\''s'.
    EXPECT_EQ(QuoteForShell("it's"), "'it'\\''s'");
}

TEST(UpdateScriptTest, WritingTheScriptNeverFollowsALink) {
    TempFolder temp;
    WriteFile(temp / "target", "keep");
    // update.sh starts as a link to `target`. Writing the script must replace the link itself and
    // leave target's text as it was.
    fs::create_symlink(temp / "target", temp / "update.sh");
    ASSERT_TRUE(WriteUpdateScript(temp / "update.sh", "#!/bin/sh\n"));
    EXPECT_EQ(ReadFile(temp / "target"), "keep");
    EXPECT_FALSE(fs::is_symlink(temp / "update.sh"));
    EXPECT_EQ(ReadFile(temp / "update.sh"), "#!/bin/sh\n");
    // Only the owner may read, write and run the script: mode 0700.
    EXPECT_EQ(fs::status(temp / "update.sh").permissions() & fs::perms::all, fs::perms::owner_all);
    // Writing into a folder that does not exist reports failure.
    EXPECT_FALSE(WriteUpdateScript(temp / "no such folder" / "update.sh", "x"));
}

// The script on a program folder whose name needs every kind of quoting: it unpacks an archive
// holding the program in one top folder, copies it over, starts the new program and removes
// everything it made, itself included.
class UpdateScriptRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name holds spaces, both quote kinds, $HOME, backticks, ; and & and a non-ASCII
        // letter.
        program = temp / "prog dir 'single' \"double\" $HOME `x` ;& é";
        fs::create_directories(program / "docs");
        WriteOldProgram();
        WriteFile(program / "docs" / "readme.txt", "old readme");
        WriteFile(program / "kept.ini", "settings");
        download = temp / "dl 'x'";
        fs::create_directories(download);
        stage = temp / "stage";
        // Lumenplayer-1.26 is the release's single top folder; what the script installs is the
        // folder's contents.
        fs::create_directories(stage / "Lumenplayer-1.26" / "docs");
        // The new program writes restarted.txt next to itself, which shows that the script started
        // it.
        WriteFile(stage / "Lumenplayer-1.26" / exe,
                  "#!/bin/sh\nprintf 'new release\\n' > \"$(dirname \"$0\")/restarted.txt\"\n");
        fs::permissions(stage / "Lumenplayer-1.26" / exe, fs::perms::owner_all);
        WriteFile(stage / "Lumenplayer-1.26" / "docs" / "readme.txt", "new readme");
    }

    // Called again before each round, because every round installs over the program.
    void WriteOldProgram() {
        WriteFile(program / exe, "#!/bin/sh\necho old\n");
        fs::permissions(program / exe, fs::perms::owner_all);
    }
    // Polls up to 1500 times at 20 ms each, about 30 seconds, then reports whether the file
    // appeared.
    bool WaitForFile(const fs::path& file) {
        for (int i = 0; i < 1500 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return fs::exists(file);
    }
    bool WaitGone(const fs::path& file) {
        for (int i = 0; i < 1500 && fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return !fs::exists(file);
    }

    TempFolder temp;
    const std::string exe = "lumen player's";
    fs::path program;
    fs::path download;
    fs::path stage;
};

TEST_F(UpdateScriptRunTest, TarAndZipArchivesReplaceTheProgramAndRestartIt) {
    for (ArchiveKind kind : {ArchiveKind::kTar, ArchiveKind::kZip}) {
        const bool zip = kind == ArchiveKind::kZip;
        const fs::path archive = download / (zip ? "update 'x'.zip" : "update 'x'.tar.gz");
        const fs::path log = temp / "pack.log";
        if (zip) {
            // The zip is made from inside the top folder, so it holds the contents with no top
            // folder, while the tar holds the Lumenplayer-1.26 folder itself. Both must install.
            // The paths reach the command as $1 and $2, with "sh" as $0, so they need no quoting.
            testing::Process pack({"/bin/sh", "-c", "cd \"$1\" && zip -q -r \"$2\" .", "sh",
                                   (stage / "Lumenplayer-1.26").string(), archive.string()},
                                  kEnv, log);
            ASSERT_EQ(pack.Wait(), 0) << ReadFile(log);
        } else {
            testing::Process pack(
                {"/bin/tar", "-czf", archive.string(), "-C", stage.string(), "Lumenplayer-1.26"},
                kEnv, log);
            ASSERT_EQ(pack.Wait(), 0) << ReadFile(log);
        }
        // Resets the marker and the old program left by the previous round.
        fs::remove(program / "restarted.txt");
        WriteOldProgram();

        ScriptPlan plan;
        plan.archive = archive;
        // Because archive_folder is set, the script removes the download folder too, as checked
        // below.
        plan.archive_folder = download;
        plan.unpack_folder = program / "update_temp";
        plan.program_folder = program;
        plan.executable_name = exe;
        plan.script = program / "update.sh";
        plan.kind = kind;
        plan.program_pid = 999999999;  // no such process: it has exited
        ASSERT_TRUE(WriteUpdateScript(plan.script, BuildUpdateScript(plan)));
        ASSERT_TRUE(LaunchUpdateScript(plan.script, program));

        // The script runs on its own after launch, so the test waits for the restart marker.
        ASSERT_TRUE(WaitForFile(program / "restarted.txt")) << (zip ? "zip" : "tar");
        EXPECT_EQ(ReadFile(program / "restarted.txt"), "new release\n");
        EXPECT_EQ(ReadFile(program / "docs" / "readme.txt"), "new readme");
        // A file the archive does not hold stays in place.
        EXPECT_EQ(ReadFile(program / "kept.ini"), "settings");
        EXPECT_TRUE(WaitGone(plan.script));
        EXPECT_FALSE(fs::exists(plan.unpack_folder));
        EXPECT_FALSE(fs::exists(archive));
        EXPECT_FALSE(fs::exists(download)) << "the download's folder goes with it";
        // Recreated so the next round has a download folder to pack into.
        fs::create_directories(download);
    }
}

TEST_F(UpdateScriptRunTest, AnArchiveWithoutTheProgramChangesNothing) {
    // This archive holds only note.txt and no top folder with the executable.
    WriteFile(stage / "other" / "note.txt", "not a release");
    const fs::path archive = download / "update.tar.gz";
    const fs::path log = temp / "pack.log";
    testing::Process pack(
        {"/bin/tar", "-czf", archive.string(), "-C", (stage / "other").string(), "."}, kEnv, log);
    ASSERT_EQ(pack.Wait(), 0) << ReadFile(log);
    ScriptPlan plan;
    plan.archive = archive;
    plan.unpack_folder = program / "update_temp";
    plan.program_folder = program;
    plan.executable_name = exe;
    plan.script = program / "update.sh";
    plan.program_pid = 999999999;
    ASSERT_TRUE(WriteUpdateScript(plan.script, BuildUpdateScript(plan)));
    ASSERT_TRUE(LaunchUpdateScript(plan.script, program));
    // Even without installing, the script removes itself and the archive.
    ASSERT_TRUE(WaitGone(plan.script));
    EXPECT_FALSE(fs::exists(program / "note.txt"));
    EXPECT_EQ(ReadFile(program / "docs" / "readme.txt"), "old readme");
    EXPECT_FALSE(fs::exists(archive));
}

}  // namespace
}  // namespace lumen::updater
