/*
 * Checks that a protected secret round-trips under its name, never shows the plain text, and
 * leaves a key file readable only by its owner. ScopedEnv points XDG_DATA_HOME at a temporary
 * folder, so the key file that SecretKeyFile names is created and removed there. The tests cover
 * protected values that have been tampered with, moved to another name, or written under a
 * replaced key. They also check that plain text passes through unchanged and that a loosened key
 * file is tightened again.
 */
#include "platform/secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_folder.h"

namespace lumen::platform {
namespace {
namespace fs = std::filesystem;
using lumen::testing::ScopedEnv;
using lumen::testing::TempFolder;

TEST(SecretStoreTest, ProtectedValueRoundTripsAndHidesTheSecret) {
    TempFolder data;
    ScopedEnv env("XDG_DATA_HOME", data.path().c_str());
    const std::string secret = "AIzaSyExampleKey_0123456789";
    // ProtectSecret takes the name and the value and returns text to be stored, which is not the
    // secret itself.
    std::string stored = ProtectSecret("YouTube/ApiKey", secret);
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.find(secret), std::string::npos);
    EXPECT_EQ(UnprotectSecret("YouTube/ApiKey", stored), secret);
    // Protecting the same value twice must give different output, so a nonce is drawn on each
    // call.
    EXPECT_NE(ProtectSecret("YouTube/ApiKey", secret), stored) << "a fresh nonce every time";

    struct stat info {};
    ASSERT_EQ(stat(SecretKeyFile().c_str(), &info), 0);
    // Only the permission bits are compared; 0600 means only the owner may read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SecretStoreTest, TamperedOrMovedValuesDoNotOpen) {
    TempFolder data;
    ScopedEnv env("XDG_DATA_HOME", data.path().c_str());
    std::string stored = ProtectSecret("YouTube/ApiKey", "secret");
    // The name goes into the protection, so the same text under "Other/Name" comes back empty.
    EXPECT_EQ(UnprotectSecret("Other/Name", stored), "") << "bound to its name";

    std::string tampered = stored;
    // Flipping one byte in the middle, A to B or anything else to A, must make it fail to open.
    char& c = tampered[tampered.size() / 2];
    c = c == 'A' ? 'B' : 'A';
    EXPECT_EQ(UnprotectSecret("YouTube/ApiKey", tampered), "");
    // The prefix alone is not enough: a body that is not valid base64 also gives an empty result.
    EXPECT_EQ(UnprotectSecret("YouTube/ApiKey", "aesgcm:not base64!"), "");

    // Another user's key (here: a new key file) cannot open it either.
    fs::remove(SecretKeyFile());
    // With the key file gone, this call writes a fresh key, so the value stored under the old key
    // no longer opens.
    ProtectSecret("YouTube/ApiKey", "x");
    EXPECT_EQ(UnprotectSecret("YouTube/ApiKey", stored), "");
}

TEST(SecretStoreTest, PlainValuesPassThrough) {
    // A value without the protected prefix is returned as it is, with no key file needed.
    EXPECT_EQ(UnprotectSecret("YouTube/ApiKey", "typed-by-hand"), "typed-by-hand");
    EXPECT_EQ(UnprotectSecret("YouTube/ApiKey", ""), "");
}

TEST(SecretStoreTest, LoosenedKeyFileIsTightenedAgain) {
    TempFolder data;
    ScopedEnv env("XDG_DATA_HOME", data.path().c_str());
    std::string stored = ProtectSecret("n", "v");
    // The key file is made readable by group and others before the next read.
    chmod(SecretKeyFile().c_str(), 0644);
    EXPECT_EQ(UnprotectSecret("n", stored), "v");
    struct stat info {};
    ASSERT_EQ(stat(SecretKeyFile().c_str(), &info), 0);
    // Reading the value set the file back to 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace lumen::platform
