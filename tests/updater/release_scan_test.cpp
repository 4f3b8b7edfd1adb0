/*
 * Checks the release scan on JSON answers built as plain text. ReadRelease takes the first release
 * of a list. It reads the version from a **Version:** line in the notes, or else from the tag, and
 * a commit id from the notes, then decides on an update against this build's BuildIdentity.
 * ChooseAssets picks the Linux archive and checksum list, and IsNewerVersion compares versions
 * part by part. Every built list has an older second release, so only the first may count. Error
 * texts come from the text tables, so the fixture loads them in English.
 */
#include "updater/release_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_table.h"
#include "net/release_json.h"
#include "updater/version_compare.h"

namespace lumen::updater {
namespace {

using net::ReadField;

// The build being judged: version 1.25 from commit a50006c.
const BuildIdentity kOwn{"1.25", "a50006c"};

struct Asset {
    std::string name;
    std::string url;
};

// Besides name and browser_download_url, each asset gets an api url carrying its index and an
// uploader object. The expected URLs show the scan takes browser_download_url.
std::string AssetsJson(const std::vector<Asset>& assets) {
    std::string json = "\"assets\": [";
    for (std::size_t i = 0; i < assets.size(); ++i) {
        if (i > 0) json += ", ";
        json += "{\"url\": \"https://api.test/assets/" + std::to_string(i) + "\", \"name\": \"" +
                assets[i].name +
                "\", \"uploader\": {\"login\": \"bot\"}, \"browser_download_url\": \"" +
                assets[i].url + "\"}";
    }
    return json + "]";
}

// A release list with one release (and an older one after it).
std::string ReleaseList(const std::string& tag, const std::string& body,
                        const std::vector<Asset>& assets) {
    // `body` is inserted raw, so cases write \\n to put a JSON escape into the notes.
    return "[{\"tag_name\": \"" + tag + "\", \"body\": \"" + body + "\", " + AssetsJson(assets) +
           "}, {\"tag_name\": \"v0.1\", \"body\": \"\", \"assets\": []}]";
}

const std::vector<Asset> kLinuxAsset = {
    {"Lumenplayer-1.26-linux-x86_64.tar.gz", "https://dl.test/linux.tar.gz"},
    {"SHA256SUMS", "https://dl.test/SHA256SUMS"}};

class ReleaseScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
    }
};

TEST(IsNewerVersionTest, ComparesNumberByNumber) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // Parts compare as numbers with leading zeros ignored, so 1.3 is older than 1.25 and 1.025
    // equals 1.25. A missing part equals zero, so 1.25.0 equals 1.25, and an empty string is older
    // than 0.1. One leading v or V is dropped, but vv2 and x1.9 are never newer. Digits stop at
    // letters, so 1.26beta reads as 1.26. Parts far beyond 64-bit range still compare, and a
    // longer digit run is larger.
    const Case cases[] = {
        {"1.26", "1.25", true},
        {"1.25", "1.26", false},
        {"1.25", "1.25", false},
        {"1.25.0", "1.25", false},
        {"1.25", "1.25.0", false},
        {"1.25.1", "1.25", true},
        {"1.3", "1.25", false},
        {"1.25", "1.3", true},
        {"v1.26", "1.25", true},
        {"V2", "1.99", true},
        {"2.0", "v2", false},
        {"1.025", "1.25", false},
        {"1.26beta", "1.25", true},
        {"1..9", "1", false},
        {"", "0", false},
        {"x1.9", "0.1", false},
        {"vv2", "1", false},
        {"0.1", "", true},
        {"1.99999999999999999999999", "1.99999999999999999999998", true},
        {"1.100000000000000000000", "1.99999999999999999999", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewerVersion(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

// The decision of the check, for a build of version 1.25 from commit a50006c.
TEST_F(ReleaseScanTest, DecisionTable) {
    struct Case {
        const char* what;
        std::string tag;
        std::string body;
        std::string version;
        std::string commit;
        bool update;
    };
    // An update means a newer version, or the same version with a commit other than this build's.
    // A commit starting with a50006c counts as this build's. The commit is the first run of
    // lower-case hex right after "commit ". So "commit message" is skipped, "abc" counts despite
    // being short, and "ABCDEF0" is no commit. A version line beats the tag, so v9.9 with 1.24 in
    // the notes is older.
    const Case cases[] = {
        {"tag v1.26 without a version line", "v1.26", "Bug fixes.", "1.26", "", true},
        {"same version, another commit", "v1.25",
         "**Version:** 1.25\\nBuilt from commit 0123abcdef99.", "1.25", "0123abcdef99", true},
        {"same version, this build's commit", "v1.25",
         "**Version:** 1.25\\nBuilt from commit a50006c.", "1.25", "a50006c", false},
        {"this build's commit, longer", "v1.25", "**Version:** 1.25 commit a50006cfe12", "1.25",
         "a50006cfe12", false},
        {"1.25.0 is the same version: the commit decides", "v1.25.0",
         "**Version:** 1.25.0 commit beef123", "1.25.0", "beef123", true},
        {"1.25.0 and no commit: no update", "v1.25.0", "", "1.25.0", "", false},
        {"1.3 is older than 1.25", "v1.3", "commit 1234567", "1.3", "1234567", false},
        {"the version line wins over the tag", "v9.9", "**Version:** 1.24 and more", "1.24", "",
         false},
        {"capital V removed", "V1.30", "", "1.30", "", true},
        {"a short commit differs", "1.25", "commit abc", "1.25", "abc", true},
        {"commit needs a hex digit after it", "1.25", "commit message, then commit 7777777", "1.25",
         "7777777", true},
        {"an upper-case id is no commit", "1.25", "commit ABCDEF0", "1.25", "", false},
    };
    for (const Case& c : cases) {
        // Every row shares kLinuxAsset, so the asset fields are expected to be the same in every
        // row.
        const ReleaseInfo info = ReadRelease(ReleaseList(c.tag, c.body, kLinuxAsset), kOwn);
        EXPECT_EQ(info.error, "") << c.what;
        EXPECT_EQ(info.version, c.version) << c.what;
        EXPECT_EQ(info.commit, c.commit) << c.what;
        EXPECT_EQ(info.update_available, c.update) << c.what;
        EXPECT_EQ(info.archive_url, "https://dl.test/linux.tar.gz") << c.what;
        EXPECT_EQ(info.archive_name, "Lumenplayer-1.26-linux-x86_64.tar.gz") << c.what;
        EXPECT_EQ(info.checksum_url, "https://dl.test/SHA256SUMS") << c.what;
    }
}

TEST_F(ReleaseScanTest, AssetChoiceTakesTheLinuxArchive) {
    struct Case {
        const char* what;
        std::vector<Asset> assets;
        std::string archive;
        std::string checksums;
    };
    // A Linux name with an archive ending wins, and a later one replaces an earlier one. Without
    // one, the first archive naming no system is used; names with windows, win64 or macos are
    // never used. .deb, .AppImage, .asc and .dmg are not archive endings. A checksum list naming
    // Linux replaces a general one, but the first Linux list is kept. A .sha256 file counts as a
    // checksum list, never as the archive.
    const Case cases[] = {
        {"Windows zip, setup, macOS and Linux: Linux",
         {{"Lumenplayer-1.26-windows.zip", "w.zip"},
          {"Lumenplayer-Setup-1.26.exe", "setup.exe"},
          {"Lumenplayer-1.26-macos.zip", "mac.zip"},
          {"Lumenplayer-1.26-Linux-x86_64.tar.xz", "linux.tar.xz"},
          {"sha256sums.txt", "sums"}},
         "linux.tar.xz",
         "sums"},
        {"Linux only", {{"lumenplayer-linux.zip", "l.zip"}}, "l.zip", ""},
        {"a later Linux archive replaces an earlier one",
         {{"a-linux.tar.gz", "a"}, {"b-linux.tgz", "b"}},
         "b",
         ""},
        {"an archive naming no system is the fallback: the first one",
         {{"Lumenplayer-1.26.tar.gz", "plain1"},
          {"Lumenplayer-1.26-win64.zip", "win"},
          {"Lumenplayer-1.26-extra.zip", "plain2"}},
         "plain1",
         ""},
        {"a Linux archive beats the fallback wherever it is",
         {{"Lumenplayer-1.26.zip", "plain"}, {"Lumenplayer-1.26-linux.tar.bz2", "linux"}},
         "linux",
         ""},
        {"no archive endings: packages, signatures and images are not installed",
         {{"lumenplayer_1.26_amd64.deb", "deb"},
          {"Lumenplayer-1.26-linux.AppImage", "appimage"},
          {"Lumenplayer-1.26-linux.tar.gz.asc", "sig"},
          {"Lumenplayer-1.26.dmg", "dmg"}},
         "",
         ""},
        {"a checksum list naming Linux replaces a general one; other systems' are ignored",
         {{"checksums.txt", "general"},
          {"SHA256SUMS-windows", "win-sums"},
          {"SHA256SUMS-linux", "linux-sums"},
          {"SHA256SUMS-linux-2", "linux-sums-2"},
          {"x-linux.tar.gz", "x"}},
         "x",
         "linux-sums"},
        {"a checksum list is never the archive",
         {{"lumenplayer-linux.tar.gz.sha256", "sha"}, {"lumenplayer-linux.tar.gz", "tar"}},
         "tar",
         "sha"},
    };
    for (const Case& c : cases) {
        const AssetChoice choice =
            ChooseAssets(ReleaseList("v1.26", "", c.assets).substr(1));  // one release object
        EXPECT_EQ(choice.archive_url, c.archive) << c.what;
        EXPECT_EQ(choice.checksum_url, c.checksums) << c.what;
    }
}

TEST_F(ReleaseScanTest, ErrorsOfTheCheck) {
    struct Case {
        const char* what;
        std::string answer;
        std::string error;
    };
    // An empty answer means the connection failed. An empty list, an error object and an object
    // never closed all read as no releases. A release with no Linux archive, including one with no
    // assets member, gets its own error.
    const Case cases[] = {
        {"no answer", "", "Failed to connect to GitHub. Please check your internet connection."},
        {"an empty list", "[]", "No releases found."},
        {"an error object", "{\"message\": \"Not Found\"}", "No releases found."},
        {"an object never closed", "[{\"tag_name\": \"v2\", \"assets\": [", "No releases found."},
        {"Windows assets only",
         ReleaseList("v1.26", "",
                     {{"Lumenplayer-1.26-windows.zip", "w"}, {"Lumenplayer-Setup.exe", "s"}}),
         "No Linux download available for this release."},
        {"no assets at all", "[{\"tag_name\": \"v1.26\"}]",
         "No Linux download available for this release."},
    };
    for (const Case& c : cases) {
        const ReleaseInfo info = ReadRelease(c.answer, kOwn);
        EXPECT_EQ(info.error, c.error) << c.what;
        EXPECT_FALSE(info.update_available) << c.what;
    }
    // The same error from the French text table.
    text::SetLanguage("fr");
    EXPECT_EQ(ReadRelease("[]", kOwn).error, "Aucune version publiée trouvée.");
}

TEST_F(ReleaseScanTest, TextRulesOfTheScan) {
    // Braces are counted without regard to quotes; fields are read raw.
    const std::string answer =
        "junk [ {\"tag_name\": \"v1.26\", \"body\": \"a \\\"quoted\\\" word {x}\"}, {\"b\": 1}]";
    // The {x} inside the body does not end the object early, because the brace is matched by its
    // closing one. The leading junk before the list is skipped.
    const auto object = FirstReleaseObject(answer);
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(*object, "{\"tag_name\": \"v1.26\", \"body\": \"a \\\"quoted\\\" word {x}\"}");
    EXPECT_EQ(ReadField(*object, "body"), "a \\\"quoted\\\" word {x}");
    EXPECT_EQ(ReadField(*object, "tag_name"), "v1.26");
    EXPECT_EQ(ReadField(*object, "missing"), "");
    EXPECT_FALSE(FirstReleaseObject("{\"no\": \"list\"}").has_value());
    // An empty version line is passed over for the next one, and the digits stop at "-rc".
    EXPECT_EQ(VersionInNotes("**Version:** \\n **Version:** 2.0.1-rc"), "2.0.1");
    // "commits" has no space and hex after "commit", and the id stops at the non-hex g.
    EXPECT_EQ(CommitInNotes("commits are listed; commit deadbeefg"), "deadbeef");
    // The ending is matched in any case and returned in lower case. ".zip" alone, with no name
    // before it, gives no ending.
    EXPECT_EQ(ArchiveSuffix("A-LINUX.TAR.GZ"), ".tar.gz");
    EXPECT_EQ(ArchiveSuffix(".zip"), "");
    EXPECT_TRUE(IsZipName("x.ZIP"));
    EXPECT_FALSE(IsZipName("x.tar"));
}

}  // namespace
}  // namespace lumen::updater
