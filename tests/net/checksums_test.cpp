// Checksum lists and file digests, the checksum list fetched from a release server of the
// test's own, and the release answer's asset list.
#include "net/checksums.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "net/release_json.h"
#include "net/web_test_env.h"
#include "support/temp_folder.h"

namespace lumen::net {
namespace {

namespace fs = std::filesystem;
using testing::HttpReply;
using testing::TempFolder;
using testing::WriteFile;

// kDigestA is 64 lowercase hex characters; kDigestB mixes upper and lower case, and the cases
// below expect it back all lowercase.
const std::string kDigestA(64, 'a');
const std::string kDigestB = "0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef";

// The list mixes a comment line, a CRLF ending, the two-space and space-star separators, the form
// with the name in parentheses, a name listed twice with different digests, a single-space
// separator and a three-character digest; each case picks out one line.
TEST(ChecksumsTest, ListedDigestReadsBothLineForms) {
    const std::string list = "# comment\n" + kDigestA + "  Lumenplayer-linux.tar.gz\r\n" +
                             kDigestB + " *Lumenplayer-windows.zip\n" +
                             "SHA256 (Lumenplayer tagged.zip) = " + kDigestB + "\n" + kDigestA +
                             "  twice\n" + kDigestB + "  twice\n" + kDigestA + " badseparator\n" +
                             "abc  short\n";
    struct Case {
        const char* name;
        std::optional<std::string> digest;
    };
    const Case cases[] = {
        {"Lumenplayer-linux.tar.gz", kDigestA},
        {"Lumenplayer-windows.zip",
         "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"},
        {"Lumenplayer tagged.zip",
         "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"},
        {"twice", std::nullopt},  // two different digests: neither is trusted
        {"badseparator", std::nullopt},
        {"short", std::nullopt},
        {"missing", std::nullopt},
        {"lumenplayer-linux.tar.gz", std::nullopt},  // names are compared exactly
    };
    // Name matching is exact, and any line that is malformed or contradicted by another line
    // yields no digest.
    for (const Case& c : cases) EXPECT_EQ(ListedDigest(list, c.name), c.digest) << c.name;
}

TEST(ChecksumsTest, Sha256OfFile) {
    TempFolder temp;
    WriteFile(temp / "abc", "abc");
    WriteFile(temp / "empty", "");
    WriteFile(temp / "big", std::string(200000, 'x'));
    // Expected digests are lowercase hex; for the 200000-byte file only the 64-character length is
    // checked.
    EXPECT_EQ(Sha256OfFile(temp / "abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256OfFile(temp / "empty"),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256OfFile(temp / "big").size(), 64u);
    // A file that cannot be opened gives an empty string.
    EXPECT_EQ(Sha256OfFile(temp / "missing"), "");
}

TEST(ChecksumsTest, FetchListedDigestFromAReleaseServer) {
    testing::WebTestEnv env;
    TempFolder temp;
    const std::string list = kDigestA + "  yt-dlp_linux\n" + kDigestB + "  yt-dlp\n";
    env.https.Serve("/sums", HttpReply::Text(list));
    env.https.Serve("/moved", HttpReply::Redirect(302, "https://cdn.test/sums"));
    // The list is ten bytes over kChecksumListCap, so the fetch must fail rather than read it.
    env.https.Serve("/huge", HttpReply::Text(std::string(kChecksumListCap + 10, 'x')));
    using R = ListedDigestFetch::Result;
    struct Case {
        const char* url;
        const char* name;
        int budget;
        R result;
    };
    const Case cases[] = {
        {"https://cdn.test/sums", "yt-dlp_linux", 3, R::kFound},
        {"https://cdn.test/moved", "yt-dlp_linux", 3, R::kFound},
        {"https://cdn.test/moved", "yt-dlp_linux", 0, R::kFailed},  // no redirect allowed
        {"https://cdn.test/sums", "yt-dlp.exe", 3, R::kNotListed},
        {"https://cdn.test/huge", "yt-dlp_linux", 3, R::kFailed},
        {"not a url", "yt-dlp_linux", 3, R::kFailed},
    };
    const fs::path scratch = temp / "sums.new";
    for (const Case& c : cases) {
        const ListedDigestFetch fetch = FetchListedDigest(c.url, c.name, scratch, c.budget);
        EXPECT_EQ(fetch.result, c.result) << c.url << " " << c.name;
        if (c.result == R::kFound) EXPECT_EQ(fetch.digest, kDigestA);
        // The scratch file is gone after every case, whatever the result.
        EXPECT_FALSE(fs::exists(scratch)) << c.url;
    }
    // A flag already set gives kCancelled, though the list does hold the name.
    const std::atomic<bool> cancelled{true};
    EXPECT_EQ(FetchListedDigest("https://cdn.test/sums", "yt-dlp", scratch, 3, &cancelled).result,
              R::kCancelled);
}

TEST(ReleaseJsonTest, AssetsInOrderAndFieldsAsText) {
    // The keys of an asset come in either order and with spaces around the colon, the first asset
    // holds a nested object, and the body string contains braces that must not be taken for an
    // asset.
    const std::string release =
        "{\"tag_name\":\"2024.08.06\",\"assets\":[{\"name\":\"SHA2-256SUMS\","
        "\"browser_download_url\":\"https://x/SHA2-256SUMS\",\"uploader\":{\"login\":\"a\"}},"
        "{\"browser_download_url\":\"https://x/yt-dlp\", \"name\" : \"yt-dlp\"}],"
        "\"body\":\"{not an asset}\"}";
    const std::vector<ReleaseAsset> assets = ReleaseAssets(release);
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].name, "SHA2-256SUMS");
    EXPECT_EQ(assets[0].url, "https://x/SHA2-256SUMS");
    EXPECT_EQ(assets[1].name, "yt-dlp");
    EXPECT_EQ(assets[1].url, "https://x/yt-dlp");
    EXPECT_EQ(ReadField(release, "tag_name"), "2024.08.06");
    // Empty, unclosed, key-only, nameless and binary inputs all give no assets.
    for (const char* garbage : {"", "{", "\"assets\"", "\"assets\":[{", "[{}]", "\x01\x02"})
        EXPECT_TRUE(ReleaseAssets(garbage).empty()) << garbage;
    // Nesting is counted from the opener at index 0: the inner pair closes at 4, so the outer
    // close is at 6; without the outer close the result is npos.
    EXPECT_EQ(ClosingBracket("{a{b}c}", 0, '{', '}'), 6u);
    EXPECT_EQ(ClosingBracket("{a{b}c", 0, '{', '}'), std::string_view::npos);
}

}  // namespace
}  // namespace lumen::net
