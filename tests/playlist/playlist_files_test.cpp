#include "playlist/playlist_files.h"

#include <gtest/gtest.h>

#include "playlist/recent_files.h"
#include "support/temp_folder.h"

namespace lumen::playlist {
namespace {
using lumen::testing::ReadFile;
using lumen::testing::TempFolder;
using lumen::testing::WriteFile;

TEST(PlaylistFilesTest, M3uLinesBecomeEntries) {
    TempFolder folder;
    const std::string base = folder.path().string() + "/";
    WriteFile(folder / "album/one.mp3", "x");
    WriteFile(folder / "album/deeper/two.flac", "x");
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
    ASSERT_EQ(entries.size(), expected.size());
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
    WriteFile(folder / "radio.PLS",
              "[Playlist]\nNumberOfEntries=3\nFile1=http://a.example/1\nTitle1=A\n"
              "file2=relative.mp3\nFile4=http://never.example/\nVersion=2\n");
    EXPECT_EQ(
        ReadPlaylistFile((folder / "radio.PLS").string()),
        (std::vector<std::string>{"http://a.example/1", folder.path().string() + "/relative.mp3"}));
    EXPECT_TRUE(ReadPlaylistFile((folder / "missing.m3u").string()).empty());
    WriteFile(folder / "empty.pls", "[other]\nFile1=x\n");
    EXPECT_TRUE(ReadPlaylistFile((folder / "empty.pls").string()).empty());
}

TEST(PlaylistFilesTest, WrittenFileHasBomHeaderAndCrLf) {
    TempFolder folder;
    const std::string path = (folder / "out.m3u8").string();
    ASSERT_TRUE(WritePlaylistFile(path, {"/music/a.mp3", "http://radio.example/s"}));
    EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBF#EXTM3U\r\n/music/a.mp3\r\nhttp://radio.example/s\r\n");
    EXPECT_EQ(ReadPlaylistFile(path),
              (std::vector<std::string>{"/music/a.mp3", "http://radio.example/s"}));
    EXPECT_FALSE(WritePlaylistFile((folder / "no/such/dir/x.m3u").string(), {"a"}));
}

TEST(PlaylistFilesTest, PlaylistFileTestAndExpansion) {
    for (const char* yes : {"a.m3u", "A.M3U8", "/x/y.Pls"}) EXPECT_TRUE(IsPlaylistFile(yes));
    for (const char* no : {"a.mp3", "m3u", "/dir.m3u/file"}) EXPECT_FALSE(IsPlaylistFile(no));
    EXPECT_EQ(ExpandPath("/music/a.mp3"), std::vector<std::string>{"/music/a.mp3"});
}

TEST(RecentFilesTest, MostRecentFirstWithoutDuplicatesOrUrls) {
    std::vector<std::string> recent;
    AddRecentFile(recent, "/m/A.mp3");
    AddRecentFile(recent, "/m/b.mp3");
    AddRecentFile(recent, "/M/a.MP3");
    EXPECT_EQ(recent, (std::vector<std::string>{"/M/a.MP3", "/m/b.mp3"}));
    AddRecentFile(recent, "http://radio.example/stream");
    AddRecentFile(recent, "");
    EXPECT_EQ(recent.size(), 2u);
    for (int i = 0; i < 12; ++i) AddRecentFile(recent, "/f" + std::to_string(i) + ".mp3");
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), "/f11.mp3");
    std::vector<std::string> texts = RecentMenuTexts(recent);
    EXPECT_EQ(texts.front(), "&1 f11.mp3");
    EXPECT_EQ(texts.back(), "&0 f2.mp3");
}

}  // namespace
}  // namespace lumen::playlist
