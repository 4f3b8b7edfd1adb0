/*
 * Tests the player's table of file types and their registration in a throwaway XDG home.
 * Registering writes a desktop entry and mimeapps.list there, a second registration keeps the
 * existing files, and unregistering strips only the player's own associations. The installed
 * desktop entry is checked against the same table.
 */
#include "platform/file_types.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace lumen::platform {
namespace {

using lumen::testing::ReadFile;
using lumen::testing::ScopedEnv;
using lumen::testing::TempFolder;
using lumen::testing::WriteFile;

// Points the config and data homes into a temporary folder, so registration never touches the real
// user's files. The folder is declared first, so it is built before the variables and removed
// after they are restored.
struct XdgHome {
    TempFolder folder;
    ScopedEnv config{"XDG_CONFIG_HOME", (folder.path() / "config").c_str()};
    ScopedEnv data{"XDG_DATA_HOME", (folder.path() / "data").c_str()};
};

TEST(FileTypesTest, TableHasFortyNineExtensions) {
    ASSERT_EQ(FileTypes().size(), 49u);
    EXPECT_STREQ(FileTypes()[0].extension, ".mp3");
    EXPECT_STREQ(FileTypes()[48].extension, ".m4v");
}

TEST(FileTypesTest, RegisterAllThenEveryExtensionReadsRegistered) {
    XdgHome home;
    // In a fresh home nothing may read as registered yet, or the later checks would prove nothing.
    for (const FileType& type : FileTypes()) EXPECT_FALSE(IsFileTypeRegistered(type.extension));
    RegisterAllFileTypes("/opt/lumen/lumenplayer");
    for (const FileType& type : FileTypes())
        EXPECT_TRUE(IsFileTypeRegistered(type.extension)) << type.extension;
    // An extension outside the table must stay unregistered after registering everything.
    EXPECT_FALSE(IsFileTypeRegistered(".txt"));

    const std::string desktop = ReadFile(UserDesktopFilePath());
    // The program path is written quoted and followed by %F, so the entry accepts several files.
    EXPECT_NE(desktop.find("Exec=\"/opt/lumen/lumenplayer\" %F"), std::string::npos);
    EXPECT_NE(desktop.find("MimeType=audio/mpeg;"), std::string::npos);
    EXPECT_NE(ReadFile(MimeAppsListPath()).find("audio/flac=lumenplayer.desktop;"),
              std::string::npos);
}

TEST(FileTypesTest, SecondStartRegistersNothing) {
    XdgHome home;
    RegisterAllFileTypes("/old/place/lumenplayer");
    const std::string list = ReadFile(MimeAppsListPath());
    const auto written = std::filesystem::last_write_time(MimeAppsListPath());
    // A moved program does not rewrite what already reads as registered.
    RegisterAllFileTypes("/new/place/lumenplayer");
    EXPECT_EQ(ReadFile(MimeAppsListPath()), list);
    EXPECT_EQ(std::filesystem::last_write_time(MimeAppsListPath()), written);
    EXPECT_NE(ReadFile(UserDesktopFilePath()).find("/old/place/"), std::string::npos);
}

TEST(FileTypesTest, UnregisteringLeavesOtherProgramsAlone) {
    XdgHome home;
    // Start from a list in which another program already owns audio/mpeg, in both sections.
    WriteFile(MimeAppsListPath(),
              "[Added Associations]\naudio/mpeg=vlc.desktop;\n\n"
              "[Default Applications]\ntext/plain=gedit.desktop;\naudio/mpeg=vlc.desktop;\n");
    RegisterAllFileTypes("/usr/bin/lumenplayer");
    // Registration takes over a type another program held as its default.
    EXPECT_TRUE(IsFileTypeRegistered(".mp3"));  // taken over
    // Another program becomes the default of one type meanwhile.
    std::string list = ReadFile(MimeAppsListPath());
    // Simulates another program taking one type over after the player registered it.
    list.replace(list.find("audio/flac=lumenplayer.desktop;"),
                 std::string("audio/flac=lumenplayer.desktop;").size(),
                 "audio/flac=other.desktop;");
    WriteFile(MimeAppsListPath(), list);

    UnregisterAllFileTypes();
    // Each type must read as unregistered afterwards, and every entry of other programs must
    // survive. That includes the default the player did not set and the added association it
    // found. No mention of the player's desktop file may remain.
    for (const FileType& type : FileTypes()) EXPECT_FALSE(IsFileTypeRegistered(type.extension));
    const std::string after = ReadFile(MimeAppsListPath());
    EXPECT_NE(after.find("text/plain=gedit.desktop;"), std::string::npos);
    EXPECT_NE(after.find("audio/flac=other.desktop;"), std::string::npos);
    EXPECT_NE(after.find("[Added Associations]\naudio/mpeg=vlc.desktop;"), std::string::npos);
    EXPECT_EQ(after.find("lumenplayer.desktop"), std::string::npos);
}

// The installed menu entry offers the player for every type the table registers.
TEST(FileTypesTest, InstalledDesktopEntryListsEveryType) {
    const std::string entry =
        ReadFile(std::filesystem::path(LUMEN_FIXTURE_DIR) / "../../resources/lumenplayer.desktop");
    ASSERT_FALSE(entry.empty());
    const size_t start = entry.find("\nMimeType=");
    ASSERT_NE(start, std::string::npos);
    // Prefixing ";" gives the first type a leading separator. The offset 10 is the length of
    // "\nMimeType=". Each type is then searched as ";type;", so the line must end with a
    // semicolon.
    const std::string types =
        ";" + entry.substr(start + 10, entry.find('\n', start + 1) - start - 10);
    for (const FileType& type : FileTypes())
        EXPECT_NE(types.find(";" + std::string(type.mime_type) + ";"), std::string::npos)
            << type.mime_type;
}

}  // namespace
}  // namespace lumen::platform
