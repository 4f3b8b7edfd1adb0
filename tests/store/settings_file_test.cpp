/*
 * Checks where the settings file lives on disk and what saving and loading it do there.
 * ResolveSettingsLocation chooses between the folder beside the program and the user's XDG config
 * and data folders, depending on an installed.txt marker. SaveSettings and LoadSettings move
 * values through the file found this way, and loading also searches for the ytdlp_path and sets
 * the interface language. Each test works in its own TempFolder, and ScopedEnv sets the
 * environment variables, such as XDG_CONFIG_HOME, PATH and LANG, that steer these lookups.
 */
#include "store/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/text_table.h"
#include "platform/paths.h"
#include "support/temp_folder.h"

namespace lumen::store {
namespace {
namespace fs = std::filesystem;
using lumen::testing::ReadFile;
using lumen::testing::ScopedEnv;
using lumen::testing::TempFolder;
using lumen::testing::WriteFile;

// With no installed.txt marker beside the program, installed is false and both the .ini and the
// .db file sit in the program's own folder.
TEST(SettingsFileTest, PortableCopyKeepsItsFilesBesideTheProgram) {
    TempFolder exe;
    SettingsLocation location = ResolveSettingsLocation(exe.path());
    EXPECT_FALSE(location.installed);
    EXPECT_EQ(location.settings_file, exe / "Lumenplayer.ini");
    EXPECT_EQ(location.database_file, exe / "Lumenplayer.db");
}

// The empty installed.txt marker moves the settings to XDG_CONFIG_HOME and the database to
// XDG_DATA_HOME, and resolving creates the config folder. Removing the marker afterwards must
// return to the portable folder without copying what was saved, so a fresh load still gets the
// default volume of 1.0.
TEST(SettingsFileTest, InstalledCopyUsesTheUserFoldersAndSwitchesBackWithoutCopying) {
    TempFolder exe;
    TempFolder xdg;
    ScopedEnv config("XDG_CONFIG_HOME", (xdg / "config").c_str());
    ScopedEnv data("XDG_DATA_HOME", (xdg / "data").c_str());
    WriteFile(exe / "installed.txt", "");

    SettingsLocation installed = ResolveSettingsLocation(exe.path());
    EXPECT_TRUE(installed.installed);
    EXPECT_EQ(installed.settings_file, xdg / "config/Lumenplayer/Lumenplayer.ini");
    EXPECT_EQ(installed.database_file, xdg / "data/Lumenplayer/Lumenplayer.db");
    EXPECT_TRUE(fs::is_directory(xdg / "config/Lumenplayer"));

    Settings s;
    s.volume = 0.5f;
    ASSERT_TRUE(SaveSettings(installed.settings_file, s));
    // Saving to the installed location must not also leave a file beside the program.
    EXPECT_FALSE(fs::exists(exe / "Lumenplayer.ini"));

    fs::remove(exe / "installed.txt");
    SettingsLocation portable = ResolveSettingsLocation(exe.path());
    EXPECT_FALSE(portable.installed);
    Settings fresh;
    LoadSettings(portable.settings_file, exe.path(), fresh);
    EXPECT_EQ(fresh.volume, 1.0f) << "nothing was copied to the portable location";
    EXPECT_FALSE(fs::exists(exe / "Lumenplayer.ini"));
}

// The key is typed into the file in the clear, and after a save it must no longer appear as
// written. The hotkey line and the YtdlpVersion line must come through the save unchanged.
TEST(SettingsFileTest, SavedFileReadsBackIdenticallyAndHoldsNoKeyInTheClear) {
    TempFolder exe;
    const fs::path file = exe / "Lumenplayer.ini";
    WriteFile(file,
              "[Hotkeys]\nEnabled=1\nCount=1\nHotkey0=3,65,205\n"
              "[YouTube]\nApiKey=AIzaTypedByHand\nYtdlpVersion=2023.03.04\n");

    Settings s;
    LoadSettings(file, exe.path(), s);
    EXPECT_EQ(s.api_key, "AIzaTypedByHand");
    s.volume = 0.7f;
    s.recent_files = {"/music/one.flac"};
    ASSERT_TRUE(SaveSettings(file, s));

    const std::string written = ReadFile(file);
    EXPECT_EQ(written.find("AIzaTypedByHand"), std::string::npos) << written;
    EXPECT_NE(written.find("Hotkey0=3,65,205"), std::string::npos) << "hotkeys kept";
    EXPECT_NE(written.find("YtdlpVersion=2023.03.04"), std::string::npos);

    Settings again;
    LoadSettings(file, exe.path(), again);
    // Effect settings are loaded by their own call before volume and recent files are compared
    // with what was saved.
    LoadEffectSettings(file, again);
    EXPECT_EQ(again.api_key, "AIzaTypedByHand");
    EXPECT_FLOAT_EQ(again.volume, 0.7f);
    EXPECT_EQ(again.recent_files, s.recent_files);

    // Another save of the same values changes nothing but the fresh encryption of the key.
    ASSERT_TRUE(SaveSettings(file, again));
    // The first save's text and the second saved file are compared with ApiKey removed from both,
    // since its protected form differs between saves; everything else must serialize identically.
    IniDocument a = IniDocument::Parse(written);
    IniDocument b = IniDocument::Load(file);
    a.Remove("YouTube", "ApiKey");
    b.Remove("YouTube", "ApiKey");
    EXPECT_EQ(a.Serialize(), b.Serialize());
}

// The YtdlpPath written in the file is ignored. With only an empty folder on PATH the result is
// empty, and each load searches again, so a program added later is picked up.
TEST(SettingsFileTest, YtdlpPathIsFoundAfreshNotReadFromTheFile) {
    TempFolder exe;
    TempFolder bin;
    ScopedEnv path("PATH", bin.path().c_str());
    const fs::path file = exe / "Lumenplayer.ini";
    WriteFile(file, "[YouTube]\nYtdlpPath=/edited/by/hand/yt-dlp\n");

    Settings s;
    LoadSettings(file, exe.path(), s);
    EXPECT_EQ(s.ytdlp_path, "");

    WriteFile(bin / "yt-dlp", "#!/bin/sh\n");
    // Mode 0755 makes the script executable by everyone.
    chmod((bin / "yt-dlp").c_str(), 0755);
    LoadSettings(file, exe.path(), s);
    EXPECT_EQ(s.ytdlp_path, (bin / "yt-dlp").string());

    // A copy beside the program comes before the one on the search path.
    WriteFile(exe / "lib/yt-dlp", "#!/bin/sh\n");
    LoadSettings(file, exe.path(), s);
    EXPECT_EQ(s.ytdlp_path, (exe / "lib/yt-dlp").string());

    // A copy in the user's data folder outranks both the one beside the program and the one on
    // PATH. It is removed at the end because this test gives DataHome() no temporary folder.
    WriteFile(platform::DataHome() / "Lumenplayer/yt-dlp", "#!/bin/sh\n");
    LoadSettings(file, exe.path(), s);
    EXPECT_EQ(s.ytdlp_path, (platform::DataHome() / "Lumenplayer/yt-dlp").string());
    fs::remove(platform::DataHome() / "Lumenplayer/yt-dlp");
}

// LANG is set to British English, and LC_ALL and LC_MESSAGES are given nullptr. Language=fr in the
// file must win, and an empty Language falls back to the system language, reduced to en.
TEST(SettingsFileTest, LoadingSetsTheInterfaceLanguage) {
    TempFolder exe;
    ScopedEnv lang("LANG", "en_GB.UTF-8");
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    WriteFile(exe / "Lumenplayer.ini", "[General]\nLanguage=fr\n");
    Settings s;
    LoadSettings(exe / "Lumenplayer.ini", exe.path(), s);
    EXPECT_EQ(text::CurrentLanguage(), "fr");
    WriteFile(exe / "Lumenplayer.ini", "[General]\nLanguage=\n");
    LoadSettings(exe / "Lumenplayer.ini", exe.path(), s);
    EXPECT_EQ(text::CurrentLanguage(), "en");
}

// ReadAllowMultipleInstances reads just this one key and gives false for a missing file. The
// lowercase section and key, and the blanks around the equals sign, still match.
TEST(SettingsFileTest, AllowMultipleInstancesIsReadOnItsOwn) {
    TempFolder exe;
    EXPECT_FALSE(ReadAllowMultipleInstances(exe / "Lumenplayer.ini"));
    WriteFile(exe / "Lumenplayer.ini", "[playback]\nallowmultipleinstances = 1\n");
    EXPECT_TRUE(ReadAllowMultipleInstances(exe / "Lumenplayer.ini"));
}

}  // namespace
}  // namespace lumen::store
