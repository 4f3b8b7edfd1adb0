/*
 * Tests reading and writing playlist files and keeping the recent-files list. ReadPlaylistFile is
 * given M3U and PLS text written into a temporary folder, and its entries are checked: relative
 * lines are joined to the playlist's folder, URLs and absolute paths are kept, folders are
 * expanded to the audio files under them, and Windows-1252, UTF-8 and UTF-16 text all come out as
 * UTF-8. WritePlaylistFile output is compared byte for byte and then read back. AddRecentFile and
 * RecentMenuTexts are checked for order, duplicates and their size limit.
 */
#include "playlist/playlist_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "playlist/folder_scan.h"

#include "playlist/recent_files.h"
#include "support/temp_folder.h"

namespace lumen::playlist {
namespace {
using lumen::testing::ReadFile;
using lumen::testing::TempFolder;
using lumen::testing::WriteFile;

TEST(PlaylistFilesTest, M3uLinesBecomeEntries) {
    TempFolder folder;
    // base ends in a slash because every relative entry is expected as the folder path, a "/", and
    // the line.
    const std::string base = folder.path().string() + "/";
    WriteFile(folder / "album/one.mp3", "x");
    WriteFile(folder / "album/deeper/two.flac", "x");
    // The content covers a byte-order mark, CRLF endings, "#" directive lines, blanks around a
    // name, an empty line, backslash paths, a doubled-backslash path, a drive-letter path, a
    // folder, and one name in two encodings.
    WriteFile(folder / "list.m3u",
              "\xEF\xBB\xBF#EXTM3U\r\n"
              "#EXTINF:123,Artist - Title\r\n"
              "  song.mp3 \t\r\n"
              "\r\n"
              "HTTP://Radio.Example/Stream\r\n"
              "sub\\win.mp3\r\n"
              "\\\\server\\share\\x.mp3\r\n"
              "/abs/path.ogg\n"
              "C:\\Music\\a.mp3\n"
              "album\n"
              "caf\xE9.mp3\n"             // Windows-1252
              "caf\xC3\xA9-utf8.mp3\n");  // UTF-8
    std::vector<std::string> entries = ReadPlaylistFile((folder / "list.m3u").string());
    // Backslashes in relative lines become slashes, so "\\\\server\\share" ends up as a relative
    // "//server/share" under base. "C:\\Music\\a.mp3" is kept exactly as written. The Windows-1252
    // line comes out as the same UTF-8 bytes as the line that was already UTF-8.
    const std::vector<std::string> expected = {
        base + "song.mp3",
        "HTTP://Radio.Example/Stream",
        base + "sub/win.mp3",
        base + "//server/share/x.mp3",
        "/abs/path.ogg",
        "C:\\Music\\a.mp3",
        base + "album/one.mp3",  // the folder's audio files, recursively
        base + "album/deeper/two.flac",
        base + "caf\xC3\xA9.mp3",
        base + "caf\xC3\xA9-utf8.mp3",
    };
    // ASSERT rather than EXPECT, so the indexed loop below never reads past a short result.
    ASSERT_EQ(entries.size(), expected.size());
    // Indices 6 and 7 are the two files found under "album". They are compared separately below
    // because their order is not fixed.
    for (size_t i = 0; i < expected.size(); ++i)
        if (i != 6 && i != 7) EXPECT_EQ(entries[i], expected[i]) << i;
    // The folder's files come in enumeration order: compare as a set.
    std::vector<std::string> folder_part(entries.begin() + 6, entries.begin() + 8);
    std::sort(folder_part.begin(), folder_part.end());
    EXPECT_EQ(folder_part,
              (std::vector<std::string>{base + "album/deeper/two.flac", base + "album/one.mp3"}));
}

TEST(PlaylistFilesTest, PlsStopsAtTheFirstGap) {
    TempFolder folder;
    // Several PLS rules are exercised at once. The extension is recognised in capitals, and keys
    // match without case ("file2"). Title and Version lines are skipped. File3 is absent, so
    // reading stops there and File4 is never reached, even though NumberOfEntries says 3.
    WriteFile(folder / "radio.PLS",
              "[Playlist]\nNumberOfEntries=3\nFile1=http://a.example/1\nTitle1=A\n"
              "file2=relative.mp3\nFile4=http://never.example/\nVersion=2\n");
    EXPECT_EQ(
        ReadPlaylistFile((folder / "radio.PLS").string()),
        (std::vector<std::string>{"http://a.example/1", folder.path().string() + "/relative.mp3"}));
    // A missing file gives an empty list. So does a PLS without a [playlist] section, even when it
    // has File lines.
    EXPECT_TRUE(ReadPlaylistFile((folder / "missing.m3u").string()).empty());
    WriteFile(folder / "empty.pls", "[other]\nFile1=x\n");
    EXPECT_TRUE(ReadPlaylistFile((folder / "empty.pls").string()).empty());
}

// A zero byte ends a line as it would a C string: "album\0" names the folder once. (Kept in
// the path, every sub-folder below it would name the folder itself again, 3^32 times.)
TEST(PlaylistFilesTest, AZeroByteEndsTheLine) {
    TempFolder folder;
    const std::string base = folder.path().string() + "/";
    for (const char* sub : {"album/a", "album/b", "album/c"}) {
        std::filesystem::create_directories(folder / sub);
        WriteFile(folder / sub / "x.mp3", "x");
    }
    // The explicit length is needed. Built from the pointer alone, the string would stop at the
    // zero byte, and the junk would never reach the file.
    WriteFile(folder / "nul.m3u", std::string("album\0junk\n", 11));
    // Three entries, one x.mp3 from each of album/a, album/b and album/c.
    EXPECT_EQ(ReadPlaylistFile((folder / "nul.m3u").string()).size(), 3u);
    WriteFile(folder / "nul.pls", std::string("[playlist]\nFile1=album\0junk\n", 28));
    EXPECT_EQ(ReadPlaylistFile((folder / "nul.pls").string()).size(), 3u);
    std::vector<std::string> found;
    // Scanning a path that still holds the zero byte finds nothing. So the three files above can
    // only come from a line that was cut at that byte.
    ScanFolder(base + std::string("album\0", 6), 0, found);
    EXPECT_TRUE(found.empty());
}

// Read as the profile functions read them: UTF-16 with its byte-order mark, either order.
TEST(PlaylistFilesTest, Utf16PlsFilesAreRead) {
    TempFolder folder;
    const std::u16string text =
        u"[playlist]\r\nFile1=http://a.example/1\r\nFile2=caf\u00e9 \U0001F3B5.mp3\r\n";
    // Both strings start with their byte-order mark. The loop then writes each UTF-16 unit low
    // byte first into little and high byte first into big. The music-note character is two units,
    // and these must be joined into one four-byte UTF-8 sequence.
    std::string little = "\xFF\xFE", big = "\xFE\xFF";
    for (char16_t unit : text) {
        little += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        big += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    }
    // The second entry is relative, so it is expected under the playlist's folder, fully converted
    // to UTF-8.
    const std::vector<std::string> expected = {
        "http://a.example/1", folder.path().string() + "/caf\xC3\xA9 \xF0\x9F\x8E\xB5.mp3"};
    WriteFile(folder / "le.pls", little);
    WriteFile(folder / "be.pls", big);
    EXPECT_EQ(ReadPlaylistFile((folder / "le.pls").string()), expected);
    EXPECT_EQ(ReadPlaylistFile((folder / "be.pls").string()), expected);
}

// A playlist that is a device or a pipe is no playlist: nothing is read, nothing waits.
TEST(PlaylistFilesTest, DevicesAndPipesGiveNothing) {
    TempFolder folder;
    // Read as a file, /dev/zero would never end. The empty result, and the test finishing at all,
    // show that a non-regular file is not read.
    std::filesystem::create_symlink("/dev/zero", folder / "zero.m3u");
    EXPECT_TRUE(ReadPlaylistFile((folder / "zero.m3u").string()).empty());
    // mkfifo returns 0 on success. Opening a FIFO for reading with no writer would block, so this
    // test only returns if ReadPlaylistFile does not wait on the pipe.
    ASSERT_EQ(mkfifo((folder / "pipe.pls").c_str(), 0600), 0);
    EXPECT_TRUE(ReadPlaylistFile((folder / "pipe.pls").string()).empty());
}

TEST(PlaylistFilesTest, WrittenFileHasBomHeaderAndCrLf) {
    TempFolder folder;
    const std::string path = (folder / "out.m3u8").string();
    // The expected bytes show the UTF-8 byte-order mark and "#EXTM3U" header, then the entries in
    // the given order, with CRLF after each one including the last.
    ASSERT_TRUE(WritePlaylistFile(path, {"/music/a.mp3", "http://radio.example/s"}));
    EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBF#EXTM3U\r\n/music/a.mp3\r\nhttp://radio.example/s\r\n");
    EXPECT_EQ(ReadPlaylistFile(path),
              (std::vector<std::string>{"/music/a.mp3", "http://radio.example/s"}));
    // A missing parent folder makes the write report failure.
    EXPECT_FALSE(WritePlaylistFile((folder / "no/such/dir/x.m3u").string(), {"a"}));
}

TEST(PlaylistFilesTest, PlaylistFileTestAndExpansion) {
    for (const char* yes : {"a.m3u", "A.M3U8", "/x/y.Pls"}) EXPECT_TRUE(IsPlaylistFile(yes));
    // Only the final name's extension counts, in any case. "m3u" has no dot, and in
    // "/dir.m3u/file" the extension belongs to a folder.
    for (const char* no : {"a.mp3", "m3u", "/dir.m3u/file"}) EXPECT_FALSE(IsPlaylistFile(no));
    EXPECT_EQ(ExpandPath("/music/a.mp3"), std::vector<std::string>{"/music/a.mp3"});
}

// Each AddRecentFile puts its name first. Paths equal without regard to case count as one, URLs
// and empty names are refused, and at most ten names are kept.
TEST(RecentFilesTest, MostRecentFirstWithoutDuplicatesOrUrls) {
    std::vector<std::string> recent;
    AddRecentFile(recent, "/m/A.mp3");
    AddRecentFile(recent, "/m/b.mp3");
    // "/M/a.MP3" matches "/m/A.mp3" without case, so the old entry is replaced and the newer
    // spelling moves to the front.
    AddRecentFile(recent, "/M/a.MP3");
    EXPECT_EQ(recent, (std::vector<std::string>{"/M/a.MP3", "/m/b.mp3"}));
    AddRecentFile(recent, "http://radio.example/stream");
    AddRecentFile(recent, "");
    EXPECT_EQ(recent.size(), 2u);
    // Twelve more names push out the oldest, leaving "/f11.mp3" down to "/f2.mp3".
    for (int i = 0; i < 12; ++i) AddRecentFile(recent, "/f" + std::to_string(i) + ".mp3");
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), "/f11.mp3");
    std::vector<std::string> texts = RecentMenuTexts(recent);
    // Menu texts show only the file name after an "&" accelerator numbered from 1. The tenth line
    // gets the digit 0.
    EXPECT_EQ(texts.front(), "&1 f11.mp3");
    EXPECT_EQ(texts.back(), "&0 f2.mp3");
}

}  // namespace
}  // namespace lumen::playlist
