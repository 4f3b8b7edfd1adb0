#include "podcasts/feed_credentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/secret_store.h"
#include "support/temp_folder.h"

namespace lumen::podcasts {
namespace {

using testing::ReadFile;
using testing::ScopedEnv;
using testing::TempFolder;

class FeedCredentialsTest : public ::testing::Test {
protected:
    FeedCredentialsTest() : data_home("XDG_DATA_HOME", folder.path().c_str()) {
        platform::SetSecretServiceAllowed(false);
    }
    ~FeedCredentialsTest() override { platform::SetSecretServiceAllowed(true); }

    TempFolder folder;
    ScopedEnv data_home;
    const std::filesystem::path file = folder / "Lumenplayer" / "podcast_credentials";
};

TEST_F(FeedCredentialsTest, KeptProtectedAndGivenBack) {
    const std::string members = "https://feeds.test/members.xml?user=1\tx";
    ASSERT_TRUE(StoreFeedCredentials(file, members, {"reader", "s3cret-Pa55"}));
    ASSERT_TRUE(StoreFeedCredentials(file, "https://feeds.test/other.xml", {"", "only-pass"}));
    const std::string stored = ReadFile(file);
    EXPECT_EQ(stored.find("s3cret-Pa55"), std::string::npos);
    EXPECT_EQ(stored.find("reader"), std::string::npos);
    EXPECT_EQ(stored.find("only-pass"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    FeedCredentials back = LoadFeedCredentials(file, members);
    EXPECT_EQ(back.user_name, "reader");
    EXPECT_EQ(back.password, "s3cret-Pa55");
    EXPECT_EQ(LoadFeedCredentials(file, "https://feeds.test/other.xml").password, "only-pass");
    EXPECT_TRUE(LoadFeedCredentials(file, "https://feeds.test/none.xml").Empty());

    ASSERT_TRUE(ForgetFeedCredentials(file, members));
    EXPECT_TRUE(LoadFeedCredentials(file, members).Empty());
    EXPECT_EQ(LoadFeedCredentials(file, "https://feeds.test/other.xml").password, "only-pass");
    // An empty pair forgets as well.
    ASSERT_TRUE(StoreFeedCredentials(file, "https://feeds.test/other.xml", {}));
    EXPECT_TRUE(LoadFeedCredentials(file, "https://feeds.test/other.xml").Empty());
}

TEST_F(FeedCredentialsTest, AnotherKeyOpensNothing) {
    ASSERT_TRUE(StoreFeedCredentials(file, "https://feeds.test/a.xml", {"u", "p"}));
    std::filesystem::remove(platform::SecretKeyFile());
    EXPECT_TRUE(LoadFeedCredentials(file, "https://feeds.test/a.xml").Empty());
    EXPECT_TRUE(LoadFeedCredentials(folder / "missing", "https://feeds.test/a.xml").Empty());
}

}  // namespace
}  // namespace lumen::podcasts
