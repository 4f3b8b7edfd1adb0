/*
 * Tests the path helpers. These include the executable's own location, the XDG base folders and
 * their fallbacks under HOME, TMPDIR, and the runtime folder with its private fallback. It also
 * covers parsing of user-dirs.dirs, the music and downloads folders, and the log location.
 * ScopedEnv sets or unsets one variable for a scope and restores it afterwards.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_folder.h"

namespace lumen::platform {
namespace {
namespace fs = std::filesystem;
using lumen::testing::ScopedEnv;
using lumen::testing::TempFolder;
using lumen::testing::WriteFile;

// The name checked is this test binary's own; the library folder is "lib" beside it.
TEST(PathsTest, ExecutableIsResolvedThroughProc) {
    fs::path exe = ExecutablePath();
    EXPECT_TRUE(exe.is_absolute());
    EXPECT_EQ(exe.filename(), "lumen_core_tests");
    EXPECT_EQ(ExecutableFolder(), exe.parent_path());
    EXPECT_EQ(LibraryFolder(), exe.parent_path() / "lib");
}

TEST(PathsTest, XdgVariablesAndTheirDefaults) {
    TempFolder home;
    ScopedEnv h("HOME", home.path().c_str());
    struct Case {
        const char* variable;
        fs::path (*get)();
        const char* fallback;
    };
    // Each case pairs a variable with its getter and the fallback under HOME.
    for (const Case& c : {Case{"XDG_CONFIG_HOME", ConfigHome, ".config"},
                          Case{"XDG_DATA_HOME", DataHome, ".local/share"},
                          Case{"XDG_STATE_HOME", StateHome, ".local/state"},
                          Case{"XDG_CACHE_HOME", CacheHome, ".cache"}}) {
        {
            // An absolute value is used as is.
            ScopedEnv set(c.variable, "/custom/place");
            EXPECT_EQ(c.get(), "/custom/place") << c.variable;
        }
        {
            // Unset falls back to HOME joined with the default.
            ScopedEnv unset(c.variable, nullptr);
            EXPECT_EQ(c.get(), home / c.fallback) << c.variable;
        }
        {
            // A relative value is rejected and gives the same fallback as unset.
            ScopedEnv relative(c.variable, "relative/ignored");
            EXPECT_EQ(c.get(), home / c.fallback) << c.variable << " relative values are invalid";
        }
    }
}

TEST(PathsTest, TemporaryFolder) {
    {
        ScopedEnv t("TMPDIR", "/var/tmp/x");
        // Qualified so the call reaches the platform function. Plain TempFolder names the test
        // helper class from the using-declaration.
        EXPECT_EQ(lumen::platform::TempFolder(), "/var/tmp/x");
    }
    ScopedEnv t("TMPDIR", nullptr);
    // With TMPDIR unset the folder is /tmp.
    EXPECT_EQ(lumen::platform::TempFolder(), "/tmp");
}

TEST(PathsTest, RuntimeFolderFallsBackToAPrivateFolder) {
    TempFolder tmp;
    // Any fallback folder is made under this temporary folder, not the real one.
    ScopedEnv t("TMPDIR", tmp.path().c_str());
    {
        ScopedEnv r("XDG_RUNTIME_DIR", "/run/user/4242");
        // A set XDG_RUNTIME_DIR is returned unchanged.
        EXPECT_EQ(RuntimeDir(), "/run/user/4242");
    }
    ScopedEnv r("XDG_RUNTIME_DIR", nullptr);
    fs::path private_dir = RuntimeDir();
    ASSERT_FALSE(private_dir.empty());
    struct stat info {};
    ASSERT_EQ(stat(private_dir.c_str(), &info), 0);
    // The folder made as fallback must be owner-only (0700), and later calls return the same
    // folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(RuntimeDir(), private_dir) << "the same folder is reused";

    // A folder others can enter is not trusted.
    chmod(private_dir.c_str(), 0777);
    // After widening the mode to 0777, no folder is returned at all.
    EXPECT_TRUE(RuntimeDir().empty());
}

TEST(PathsTest, UserDirsFile) {
    TempFolder folder;
    const fs::path home = "/home/someone";
    WriteFile(folder / "user-dirs.dirs",
              "# written by xdg-user-dirs-update\n"
              "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
              "XDG_MUSIC_DIR=\"$HOME/Musique\"\n"
              "XDG_DOWNLOAD_DIR=\"/data/Téléchargements\"\n"
              "XDG_VIDEOS_DIR=\"$HOME/\"\n");
    // $HOME in a value is replaced by the home passed in.
    EXPECT_EQ(ReadUserDir(folder / "user-dirs.dirs", "XDG_MUSIC_DIR", home), home / "Musique");
    // An absolute value is kept byte for byte, non-ASCII characters included.
    EXPECT_EQ(ReadUserDir(folder / "user-dirs.dirs", "XDG_DOWNLOAD_DIR", home),
              "/data/Téléchargements");
    // A value that names the home folder itself gives an empty path.
    EXPECT_EQ(ReadUserDir(folder / "user-dirs.dirs", "XDG_VIDEOS_DIR", home), fs::path());
    // The key must match a whole name; a prefix of XDG_MUSIC_DIR does not.
    EXPECT_EQ(ReadUserDir(folder / "user-dirs.dirs", "XDG_MUSIC", home), fs::path());
    // A missing file gives an empty path.
    EXPECT_EQ(ReadUserDir(folder / "missing", "XDG_MUSIC_DIR", home), fs::path());
}

TEST(PathsTest, MusicAndDownloadsFollowUserDirsElseDefaults) {
    TempFolder home;
    ScopedEnv h("HOME", home.path().c_str());
    ScopedEnv c("XDG_CONFIG_HOME", (home / "cfg").c_str());
    // With no user-dirs.dirs in the config home, both folders default to names under HOME.
    EXPECT_EQ(MusicFolder(), home / "Music");
    EXPECT_EQ(DownloadsFolder(), home / "Downloads");
    WriteFile(home / "cfg/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    // The file is read again on each call. Music follows it once written, while downloads, absent
    // from the file, keeps its default.
    EXPECT_EQ(MusicFolder(), home / "Musik");
    EXPECT_EQ(DownloadsFolder(), home / "Downloads");
}

TEST(PathsTest, LogLivesInTheStateFolder) {
    // The log sits at StateHome()/Lumenplayer/lumenplayer.log.
    EXPECT_EQ(DefaultLogPath().filename(), "lumenplayer.log");
    EXPECT_EQ(DefaultLogPath().parent_path().filename(), "Lumenplayer");
    EXPECT_EQ(DefaultLogPath().parent_path().parent_path(), StateHome());
}

}  // namespace
}  // namespace lumen::platform
