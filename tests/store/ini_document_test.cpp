#include "store/ini_document.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "support/temp_folder.h"

namespace lumen::store {
namespace {
using lumen::testing::ReadFile;
using lumen::testing::TempFolder;
using lumen::testing::WriteFile;

TEST(IniDocumentTest, ReadingRulesOfTheProfileFunctions) {
    IniDocument ini = IniDocument::Parse(
        "; a comment line\n"
        "[ Playback ]\n"
        "  Volume =  80  \n"
        "volume=10\n"              // the first match wins
        ";Shuffle=1\n"             // commented out
        "Quoted=\"  spaced  \"\n"  // a value wholly in quotes is unquoted
        "Single='x'\n"
        "Half=\"open\n"  // unmatched quotes stay
        "Empty=\n"
        "Url=http://host/a=b\n"  // only the first '=' splits
        "[playback]\n"
        "Later=1\n");
    EXPECT_EQ(ini.Get("PLAYBACK", "VOLUME"), "80");
    EXPECT_EQ(ini.Get("Playback", "Shuffle"), std::nullopt);
    EXPECT_EQ(ini.Get("Playback", "Quoted"), "  spaced  ");
    EXPECT_EQ(ini.Get("Playback", "Single"), "x");
    EXPECT_EQ(ini.Get("Playback", "Half"), "\"open");
    EXPECT_EQ(ini.Get("Playback", "Empty"), "");
    EXPECT_EQ(ini.Get("Playback", "Url"), "http://host/a=b");
    // A second section of the same name is never reached: the first one wins.
    EXPECT_EQ(ini.Get("Playback", "Later"), std::nullopt);
    EXPECT_EQ(ini.Get("Missing", "Volume"), std::nullopt);
}

TEST(IniDocumentTest, IntegersReadLikeGetPrivateProfileInt) {
    IniDocument ini = IniDocument::Parse(
        "[S]\nPlain=42\nNegative=-7\nTrailing=12abc\nWord=abc\nEmpty=\nHuge=99999999999\n"
        "Plus=+5\n");
    struct Case {
        const char* key;
        int expected;
    };
    for (const Case& c :
         {Case{"Plain", 42}, Case{"Negative", -7}, Case{"Trailing", 12}, Case{"Word", 0},
          Case{"Empty", 9}, Case{"Missing", 9}, Case{"Huge", 2147483647}, Case{"Plus", 5}})
        EXPECT_EQ(ini.GetInt("S", c.key, 9), c.expected) << c.key;
}

TEST(IniDocumentTest, StringsAreCutToTheirBuffer) {
    IniDocument ini = IniDocument::Parse("[S]\nName=abcdefgh\nAccented=éééé\n");
    EXPECT_EQ(ini.GetString("S", "Name", "", 4), "abc");
    EXPECT_EQ(ini.GetString("S", "Accented", "", 3), "éé");  // characters, not bytes
    EXPECT_EQ(ini.GetString("S", "Missing", "fallback", 100), "fallback");
}

TEST(IniDocumentTest, SetKeepsLayoutAndRoundTripsAwkwardValues) {
    IniDocument ini = IniDocument::Parse("; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    ini.Set("a", "X", "5");
    ini.Set("A", "New", "  padded ");
    ini.Set("C", "Quoted", "\"q\"");
    ini.Set("B", "Broken", "line\nInjected=1");
    std::string text = ini.Serialize();
    EXPECT_EQ(text.rfind("; keep me\r\n[A]\r\nx=5\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\r\n\r\n[B]"), std::string::npos) << "blank separator kept";

    IniDocument again = IniDocument::Parse(text);
    EXPECT_EQ(again.Get("A", "New"), "  padded ");
    EXPECT_EQ(again.Get("C", "Quoted"), "\"q\"");
    EXPECT_EQ(again.Get("B", "Broken"), std::nullopt);
    EXPECT_EQ(again.Get("B", "Injected"), std::nullopt);
}

TEST(IniDocumentTest, ClearSectionEmptiesButKeepsTheSection) {
    IniDocument ini = IniDocument::Parse("[RecentFiles]\nFile0=a\nFile1=b\n[Other]\nk=v\n");
    ini.ClearSection("recentfiles");
    ini.Set("RecentFiles", "File0", "c");
    IniDocument again = IniDocument::Parse(ini.Serialize());
    EXPECT_EQ(again.Keys("RecentFiles"), std::vector<std::string>{"File0"});
    EXPECT_EQ(again.Get("RecentFiles", "File0"), "c");
    EXPECT_EQ(again.Get("Other", "k"), "v");
}

TEST(IniDocumentTest, MissingFileReadsAsEmpty) {
    TempFolder folder;
    IniDocument ini = IniDocument::Load(folder / "none.ini");
    EXPECT_EQ(ini.GetInt("Playback", "Volume", 100), 100);
    EXPECT_FALSE(ini.HasSection("Playback"));
}

TEST(IniDocumentTest, SaveReplacesTheFileAndLeavesNoTemporaryFiles) {
    TempFolder folder;
    auto path = folder / "Lumenplayer.ini";
    WriteFile(path, "[A]\nx=1\n");
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    IniDocument ini = IniDocument::Load(path);
    ini.Set("A", "x", "2");
    ASSERT_TRUE(ini.Save(path));
    EXPECT_EQ(ReadFile(path), "[A]\nx=2\n");
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
    int entries = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// A write that fails half-way (here: the file size limit, as on a full disk) must leave the
// previous file exactly as it was.
TEST(IniDocumentTest, FailedSaveLeavesTheOldFileByteForByte) {
    TempFolder folder;
    auto path = folder / "Lumenplayer.ini";
    const std::string original = "[Playback]\r\nVolume=80\r\n; note\r\n";
    WriteFile(path, original);

    IniDocument ini = IniDocument::Load(path);
    ini.Set("Playback", "Big", std::string(64 * 1024, 'x'));

    struct rlimit old_limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved = ini.Save(path);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(path), original);
    int entries = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1) << "the temporary file is removed";
}

TEST(IniDocumentTest, SaveIntoMissingFolderFails) {
    TempFolder folder;
    EXPECT_FALSE(IniDocument::Parse("[A]\nx=1\n").Save(folder / "no/such/dir/x.ini"));
}

}  // namespace
}  // namespace lumen::store
