/*
 * Checks IniDocument end to end: Parse or Load turns text into a document, Get, GetInt, GetString
 * and Keys read it, Set, Remove and ClearSection change it, and Serialize or Save write it back.
 * The reading tests pin down lookup rules that ignore case, let the first match win and unquote
 * values. The writing tests require the original layout and line endings to survive edits, and a
 * value with a newline must never inject a key. Save must replace the file whole, keep its
 * permissions and leave no temporary behind, even when the write fails. Reads are bounded, and
 * stale temporaries from killed saves are cleaned up.
 */
#include "store/ini_document.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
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
    // Section and key names match without regard to case and with the spaces around them trimmed,
    // and "volume=10" is ignored because an earlier key matched.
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

// Each case below shows one reading rule: leading digits only, zero for no digits, the default for
// empty or missing, clamping at the int maximum, and a leading plus.
TEST(IniDocumentTest, IntegersReadLikeGetPrivateProfileInt) {
    IniDocument ini = IniDocument::Parse(
        "[S]\nPlain=42\nNegative=-7\nTrailing=12abc\nWord=abc\nEmpty=\nHuge=99999999999\n"
        "Plus=+5\n");
    struct Case {
        const char* key;
        int expected;
    };
    // "Word" reads 0 while "Empty" reads the default 9, so an empty value counts as missing but
    // non-numeric text does not.
    for (const Case& c :
         {Case{"Plain", 42}, Case{"Negative", -7}, Case{"Trailing", 12}, Case{"Word", 0},
          Case{"Empty", 9}, Case{"Missing", 9}, Case{"Huge", 2147483647}, Case{"Plus", 5}})
        EXPECT_EQ(ini.GetInt("S", c.key, 9), c.expected) << c.key;
}

TEST(IniDocumentTest, StringsAreCutToTheirBuffer) {
    IniDocument ini = IniDocument::Parse("[S]\nName=abcdefgh\nAccented=éééé\n");
    // Like a C buffer, room is kept for a terminator: size 4 gives 3 characters.
    EXPECT_EQ(ini.GetString("S", "Name", "", 4), "abc");
    // Each é takes two bytes in UTF-8, so 2 characters are 4 bytes yet fit a size of 3.
    EXPECT_EQ(ini.GetString("S", "Accented", "", 3), "éé");  // characters, not bytes
    EXPECT_EQ(ini.GetString("S", "Missing", "fallback", 100), "fallback");
}

TEST(IniDocumentTest, SetKeepsLayoutAndRoundTripsAwkwardValues) {
    // Uses CRLF line endings and a comment, both of which must survive the edits below.
    IniDocument ini = IniDocument::Parse("; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    // The key is matched without regard to case, so the existing x line is rewritten in place
    // instead of a new key being added.
    ini.Set("a", "X", "5");
    ini.Set("A", "New", "  padded ");
    // Section C does not exist yet, so Set must append it.
    ini.Set("C", "Quoted", "\"q\"");
    ini.Set("B", "Broken", "line\nInjected=1");
    std::string text = ini.Serialize();
    // rfind with position 0 only tests whether the text starts with this prefix.
    EXPECT_EQ(text.rfind("; keep me\r\n[A]\r\nx=5\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\r\n\r\n[B]"), std::string::npos) << "blank separator kept";

    // Re-parsing proves the written text reads back as the values that were set, spaces and quotes
    // included.
    IniDocument again = IniDocument::Parse(text);
    EXPECT_EQ(again.Get("A", "New"), "  padded ");
    EXPECT_EQ(again.Get("C", "Quoted"), "\"q\"");
    EXPECT_EQ(again.Get("B", "Broken"), std::nullopt);
    // A value containing a newline must create neither its own key nor the key on its second line.
    EXPECT_EQ(again.Get("B", "Injected"), std::nullopt);
}

TEST(IniDocumentTest, ClearSectionEmptiesButKeepsTheSection) {
    IniDocument ini = IniDocument::Parse("[RecentFiles]\nFile0=a\nFile1=b\n[Other]\nk=v\n");
    // The lower-case name still finds the section.
    ini.ClearSection("recentfiles");
    ini.Set("RecentFiles", "File0", "c");
    IniDocument again = IniDocument::Parse(ini.Serialize());
    // Only the new key is left, so the clear removed File0 and File1 while keeping the section
    // header.
    EXPECT_EQ(again.Keys("RecentFiles"), std::vector<std::string>{"File0"});
    EXPECT_EQ(again.Get("RecentFiles", "File0"), "c");
    EXPECT_EQ(again.Get("Other", "k"), "v");
}

TEST(IniDocumentTest, MissingFileReadsAsEmpty) {
    TempFolder folder;
    // Loading a path that does not exist gives an empty document instead of failing.
    IniDocument ini = IniDocument::Load(folder / "none.ini");
    EXPECT_EQ(ini.GetInt("Playback", "Volume", 100), 100);
    EXPECT_FALSE(ini.HasSection("Playback"));
}

TEST(IniDocumentTest, SaveReplacesTheFileAndLeavesNoTemporaryFiles) {
    TempFolder folder;
    auto path = folder / "Lumenplayer.ini";
    WriteFile(path, "[A]\nx=1\n");
    // Unusual permissions, so the check below shows Save copied them onto the replacement file.
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    IniDocument ini = IniDocument::Load(path);
    ini.Set("A", "x", "2");
    ASSERT_TRUE(ini.Save(path));
    EXPECT_EQ(ReadFile(path), "[A]\nx=2\n");
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
    // Counts the folder's entries: exactly one means the temporary file used by Save is gone.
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
    // The 64 KiB value is far larger than the 4096-byte limit set below, so the write must fail
    // part of the way through.
    ini.Set("Playback", "Big", std::string(64 * 1024, 'x'));

    struct rlimit old_limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Exceeding the file size limit raises SIGXFSZ, which would otherwise end the process;
    // ignoring it makes the write return an error.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved = ini.Save(path);
    // Limits and handler are restored before any check, so a failing check cannot leave the
    // process limited.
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
    // The folder chain does not exist, so Save must report failure instead of creating it.
    EXPECT_FALSE(IniDocument::Parse("[A]\nx=1\n").Save(folder / "no/such/dir/x.ini"));
}

// The key index keeps the reading rules: the first of duplicate keys wins, case does not
// matter, and it follows every change.
TEST(IniDocumentTest, IndexedLookupsFollowChanges) {
    // k and K are the same key, so the first one, 1, is the one read.
    IniDocument ini = IniDocument::Parse("[A]\nk=1\nK=2\n\n[b]\nx=9\n");
    EXPECT_EQ(ini.Get("a", "K"), "1");
    ini.Set("A", "new", "3");
    EXPECT_EQ(ini.Get("A", "NEW"), "3");
    // Removal takes every line of the key, both k and K.
    ini.Remove("A", "k");
    EXPECT_EQ(ini.Get("A", "k"), std::nullopt) << "every line of the key goes";
    EXPECT_EQ(ini.Get("A", "new"), "3");
    ini.ClearSection("B");
    EXPECT_EQ(ini.Get("b", "x"), std::nullopt);
    ini.Set("b", "x", "10");
    ini.Set("C", "y", "1");
    EXPECT_EQ(ini.Get("B", "X"), "10");
    EXPECT_EQ(ini.Get("c", "y"), "1");
    // The removed lines are gone, the blank line and the [b] spelling stay, new keys follow the
    // last key of their section, and new section C is appended without a blank line.
    EXPECT_EQ(ini.Serialize(), "[A]\nnew=3\n\n[b]\nx=10\n[C]\ny=1\n");
}

// A settings file that is a device, a pipe or far too big is read within bounds.
TEST(IniDocumentTest, ReadingIsBounded) {
    TempFolder folder;
    // /dev/zero never ends, so an unbounded read would never finish.
    std::filesystem::create_symlink("/dev/zero", folder / "zero.ini");
    EXPECT_FALSE(IniDocument::Load(folder / "zero.ini").HasSection("x"));
    // The device gives no result at all, while the regular file below is cut to exactly the bound.
    EXPECT_EQ(ReadFileBounded(folder / "zero.ini", 100), std::nullopt);
    WriteFile(folder / "big.ini", "[x]\nk=" + std::string(5000, 'v') + "\n");
    const auto head = ReadFileBounded(folder / "big.ini", 1000);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->size(), 1000u);
}

// Temporaries of a save killed half-way are removed at the next start; one being written now
// (locked) or just made is left alone.
TEST(IniDocumentTest, StaleTemporariesAreRemoved) {
    TempFolder folder;
    const auto settings = folder / "Lumenplayer.ini";
    // One hour back, so these files count as old; fresh1 keeps its current time.
    const auto old_time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // Only aB3dE9 and zzzzzz are both old and unlocked, with this settings file's prefix and a
    // six-character suffix; the others are kept for their lock, age, prefix or length.
    for (const char* name :
         {".Lumenplayer.ini.aB3dE9", ".Lumenplayer.ini.zzzzzz", ".Lumenplayer.ini.locked",
          ".Lumenplayer.ini.fresh1", ".Other.ini.abcdef", ".Lumenplayer.ini.toolong7"}) {
        WriteFile(folder / name, "x");
        if (std::string(name) != ".Lumenplayer.ini.fresh1")
            std::filesystem::last_write_time(folder / name, old_time);
    }
    // Holding an exclusive flock marks this temporary as still being written.
    const int locked = open((folder / ".Lumenplayer.ini.locked").c_str(), O_RDONLY);
    ASSERT_EQ(flock(locked, LOCK_EX), 0);
    // Exactly two files are removed: aB3dE9 and zzzzzz.
    EXPECT_EQ(RemoveStaleTemporaries(settings), 2);
    // The lock is held only through the cleanup call, so the check really ran against a locked
    // file.
    close(locked);
    for (const char* kept : {".Lumenplayer.ini.locked", ".Lumenplayer.ini.fresh1",
                             ".Other.ini.abcdef", ".Lumenplayer.ini.toolong7"})
        EXPECT_TRUE(std::filesystem::exists(folder / kept)) << kept;
    EXPECT_FALSE(std::filesystem::exists(folder / ".Lumenplayer.ini.aB3dE9"));
}

}  // namespace
}  // namespace lumen::store
