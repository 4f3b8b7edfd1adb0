/*
 * Tests how files are gathered for the playlist: the extension filter, LoadFolderOfFile listing
 * the folder around one file, the recursive ScanFolder, and CollectFromClipboard turning a copied
 * file list or text into entries. Each test builds its own files in a temporary folder.
 */
#include "playlist/folder_scan.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace lumen::playlist {
namespace {
namespace fs = std::filesystem;
using lumen::testing::TempFolder;
using lumen::testing::WriteFile;

TEST(FolderScanTest, SupportedExtensions) {
    // The extension match ignores case and looks only at the last path part, so "/dir.mp3/file"
    // fails while ".wv", a name that is all extension, passes.
    for (const char* yes : {"a.mp3", "A.MP3", "x.Flac", "/d.ir/t.opus", "s.midi", "d.dsf", ".wv"})
        EXPECT_TRUE(IsSupportedAudioFile(yes)) << yes;
    for (const char* no : {"a.m3u", "noext", "/dir.mp3/file", "a.mp3.txt", "a.mp4", "a."})
        EXPECT_FALSE(IsSupportedAudioFile(no)) << no;
}

TEST(FolderScanTest, LoadFolderOfFileFindsTheFileInAnyCase) {
    TempFolder folder;
    for (const char* name : {"a.mp3", "b.mp3", "c.flac", "notes.txt"})
        WriteFile(folder / name, "x");
    fs::create_directories(folder / "sub.mp3");  // a folder named like a file is not taken
    const std::string dir = folder.path().string() + "/";

    // Asking for B.MP3 finds b.mp3. The listing keeps only the three audio files, skipping
    // notes.txt and the sub.mp3 folder, and index points at the match.
    FolderListing listing = LoadFolderOfFile(dir + "B.MP3");
    ASSERT_EQ(listing.entries.size(), 3u);
    EXPECT_EQ(listing.entries[static_cast<size_t>(listing.index)], dir + "b.mp3");
    for (const auto& entry : listing.entries) EXPECT_EQ(entry.rfind(dir, 0), 0u);

    struct Case {
        std::string path;
        const char* why;
    };
    // Whenever the folder gives no listing, the result is the given path alone at index 0.
    for (const Case& c :
         {Case{dir + "notes.txt", "unsupported extension"}, Case{dir + "gone.mp3", "vanished"},
          Case{"relative.mp3", "no folder part"},
          Case{"/no/such/folder/x.mp3", "folder cannot be read"}}) {
        FolderListing alone = LoadFolderOfFile(c.path);
        EXPECT_EQ(alone.entries, std::vector<std::string>{c.path}) << c.why;
        EXPECT_EQ(alone.index, 0) << c.why;
    }
}

TEST(FolderScanTest, AddFolderOrderDepthAndLinks) {
    TempFolder folder;
    WriteFile(folder / "B.mp3", "x");
    WriteFile(folder / "a.mp3", "x");
    WriteFile(folder / "Live/1.ogg", "x");
    WriteFile(folder / "Live/cover.jpg", "x");
    fs::create_symlink(folder / "Live", folder / "link-to-live");
    fs::create_symlink(folder / "a.mp3", folder / "link.mp3");
    std::vector<std::string> found;
    // Links to a folder or a file are not followed, so Live/1.ogg and a.mp3 each appear once. Byte
    // order puts uppercase B before Live and both before lowercase a.
    ScanFolder(folder.path().string(), 0, found);
    SortByteOrder(found);
    const std::string dir = folder.path().string();
    EXPECT_EQ(found,
              (std::vector<std::string>{dir + "/B.mp3", dir + "/Live/1.ogg", dir + "/a.mp3"}));

    // 34 levels: files down to level 32 are found, deeper ones are not.
    fs::path deep = folder / "deep";
    // There is one file at each level from 1 to 34, and only levels 1 to 32 are reached.
    for (int level = 1; level <= 34; ++level) {
        deep /= "d";
        WriteFile(deep / ("level" + std::to_string(level) + ".mp3"), "x");
    }
    std::vector<std::string> deep_found;
    ScanFolder((folder / "deep").string(), 0, deep_found);
    EXPECT_EQ(deep_found.size(), 32u);
}

TEST(FolderScanTest, ClipboardFileListFirstThenTextLines) {
    TempFolder folder;
    WriteFile(folder / "one.mp3", "x");
    WriteFile(folder / "two.flac", "x");
    WriteFile(folder / "list.m3u", "x");
    const std::string one = (folder / "one.mp3").string();

    ClipboardContent both{{one, (folder / "list.m3u").string()}, "http://radio.example/x\n"};
    // A non-empty file list is used instead of the text, and the playlist file in it is dropped.
    EXPECT_EQ(CollectFromClipboard(both), std::vector<std::string>{one});

    ClipboardContent text{{},
                          "  http://radio.example/a \r\n\r\n\tHTTPS://b.example/s\n"
                          "ftp://files.example/x.mp3\nrtsp://cam/1\n" +
                              one + "\n" + (folder / "list.m3u").string() + "\n" +
                              folder.path().string() + "\nnot a path\n"};
    // Lines are trimmed and blank ones skipped. http, https (in any case) and rtsp are kept, but
    // ftp is not. The .m3u line and "not a path" are dropped, and the folder adds one.mp3 a second
    // time along with two.flac, for 3 + 1 + 2 = 6.
    std::vector<std::string> entries = CollectFromClipboard(text);
    ASSERT_GE(entries.size(), 5u);
    EXPECT_EQ(entries[0], "http://radio.example/a");
    EXPECT_EQ(entries[1], "HTTPS://b.example/s");
    EXPECT_EQ(entries[2], "rtsp://cam/1");
    EXPECT_EQ(entries[3], one);
    EXPECT_EQ(entries.size(), 6u) << "the folder contributes its two audio files";

    // A drop list that yields nothing falls back to the text.
    ClipboardContent fallback{{(folder / "list.m3u").string()}, one};
    EXPECT_EQ(CollectFromClipboard(fallback), std::vector<std::string>{one});
}

}  // namespace
}  // namespace lumen::playlist
