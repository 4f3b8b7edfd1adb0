// The yt-dlp update: the decision table and the text rules as tables, then the whole update
// against a release server of the test's own on 127.0.0.1 (https with the web tests'
// certificate; the API and web host names are pointed at it).
#include "youtube/ytdlp_update.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "base/command_ids.h"
#include "net/checksums.h"
#include "net/web_test_env.h"
#include "shell/switchboard.h"
#include "shell/youtube_routes.h"
#include "store/ini_document.h"
#include "support/temp_folder.h"
#include "youtube/ytdlp_runner.h"
#include "youtube/ytdlp_update_thread.h"

namespace lumen::youtube {
namespace {

namespace fs = std::filesystem;
using Result = YtdlpUpdateOutcome::Result;
using testing::HttpReply;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// The release tag the test server announces; kAssetPath and kSumsPath carry it as a path segment,
// and kNewProgram prints it, so YtdlpVersion on a fresh install returns exactly this tag.
constexpr const char* kTag = "2099.01.01";
// Where the request for the yt-dlp_linux build of kTag arrives; AssetRequested looks for this path
// among the recorded requests.
constexpr const char* kAssetPath = "/yt-dlp/yt-dlp/releases/download/2099.01.01/yt-dlp_linux";
constexpr const char* kSumsPath = "/yt-dlp/yt-dlp/releases/download/2099.01.01/SHA2-256SUMS";
// A yt-dlp that answers --version the way the real one does.
constexpr const char* kNewProgram = "#!/bin/sh\necho 2099.01.01\n";
// The copy already on disk before an update; tests compare the file byte for byte with this text
// to show that nothing replaced it.
constexpr const char* kOldProgram = "#!/bin/sh\necho 2000.01.01\n";

// Builds the "assets" member of a release answer, with the names joined by commas and no trailing
// comma; for {"a","b"} it gives "assets":[{"name":"a",...},{"name":"b",...}].
std::string AssetsJson(const std::vector<std::string>& names) {
    std::string json = "\"assets\":[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) json += ",";
        json += "{\"name\":\"" + names[i] + "\",\"browser_download_url\":\"https://github.test/x/" +
                names[i] + "\"}";
    }
    // An empty list gives "assets":[], a release that offers nothing.
    return json + "]";
}

// Writes "tag_name":" with no white space around the colon, the only form YtdlpReleaseTag reads
// (see the first table below); url comes first, so the tag is not the first member.
std::string ReleaseJson(const std::string& tag, const std::vector<std::string>& assets) {
    return "{\"url\":\"https://api.test/r/1\",\"tag_name\":\"" + tag + "\",\"name\":\"yt-dlp " +
           tag + "\"," + AssetsJson(assets) + ",\"body\":\"notes\"}";
}

// A full release: it has both yt-dlp_linux and yt-dlp_linux_aarch64, so either can be chosen, and
// no yt-dlp_linux_armv7l, so that preference falls back to the portable yt-dlp.
const std::vector<std::string> kAllAssets = {
    "SHA2-256SUMS", "SHA2-512SUMS",         "yt-dlp",       "yt-dlp.exe",
    "yt-dlp_linux", "yt-dlp_linux_aarch64", "yt-dlp_macos", "yt-dlp_x86.exe"};

// The reader matches the literal text "tag_name":" and takes everything up to the next quote: any
// white space breaks the match, the first occurrence wins, and escapes are not decoded, so v1\"x
// is cut at the escaped quote and gives v1\.
TEST(YtdlpUpdateRules, ReleaseTagIsReadAsText) {
    struct Case {
        std::string answer;
        std::string tag;
    };
    const Case cases[] = {
        {"{\"tag_name\":\"2024.08.06\",\"x\":1}", "2024.08.06"},
        {"{\"tag_name\": \"2024.08.06\"}", ""},   // white space after the colon
        {"{\"tag_name\" :\"2024.08.06\"}", ""},   // and before it
        {"{\"tag_name\":\n\"2024.08.06\"}", ""},  // a line break
        {"{\"message\":\"API rate limit exceeded for 1.2.3.4.\",\"documentation_url\":\"x\"}", ""},
        {"{\"tag_name\":\"2024.08.06", ""},  // never closed
        {"<html>garbage \"tag_name\"</html>", ""},
        {"", ""},
        {"{\"tag_name\":\"a\",\"tag_name\":\"b\"}", "a"},  // the first one
        {"{\"tag_name\":\"\"}", ""},
        {"{\"tag_name\":\"v1\\\"x\"}", "v1\\"},  // no escape decoded
    };
    // The answer is streamed with a failure so that the failing case can be seen.
    for (const Case& c : cases) EXPECT_EQ(YtdlpReleaseTag(c.answer), c.tag) << c.answer;
}

// Tags made of letters, digits, dots, underscores and hyphens pass, but not one that starts with a
// dot or a hyphen, is empty, or holds a slash, backslash, space, percent or question mark.
TEST(YtdlpUpdateRules, OnlyPlainTagsGoIntoADownloadPath) {
    struct Case {
        const char* tag;
        bool usable;
    };
    const Case cases[] = {
        {"2024.08.06", true}, {"2023.03.04.1", true}, {"nightly-2024_1", true}, {"v1", true},
        {"", false},          {"..", false},          {".hidden", false},       {"a/b", false},
        {"a b", false},       {"a%2Fb", false},       {"a?b", false},           {"-x", false},
        {"2024\\", false},
    };
    // Each failing case prints its tag.
    for (const Case& c : cases) EXPECT_EQ(IsUsableTag(c.tag), c.usable) << c.tag;
    // The length limit: 63 characters pass, and the line below shows that 64 do not.
    EXPECT_TRUE(IsUsableTag(std::string(63, '1')));
    EXPECT_FALSE(IsUsableTag(std::string(64, '1')));
}

// Only an empty tag gives kStop, whatever the other inputs are; kUpToDate needs the recorded
// version to equal the tag exactly, case included, and the copy to exist; every other combination
// installs, even an older tag or a copy that was never recorded.
TEST(YtdlpUpdateRules, DecisionTable) {
    struct Case {
        const char* installed;
        const char* tag;
        bool copy_exists;
        YtdlpDecision decision;
    };
    using D = YtdlpDecision;
    const Case cases[] = {
        {"", "2024.08.06", false, D::kInstall},             // first start
        {"", "2024.08.06", true, D::kInstall},              // a copy we did not record
        {"2024.08.06", "2024.08.06", true, D::kUpToDate},   // nothing to do
        {"2024.08.06", "2024.08.06", false, D::kInstall},   // the copy was deleted
        {"2024.07.25", "2024.08.06", true, D::kInstall},    // a newer release
        {"2024.09.01", "2024.08.06", true, D::kInstall},    // any other tag, even an older one
        {"V2024.08.06", "v2024.08.06", true, D::kInstall},  // letter case counts
        {"2024.08.06", "", true, D::kStop},                 // no tag
        {"", "", false, D::kStop},
    };
    // All three inputs are printed on failure so the row can be found.
    for (const Case& c : cases)
        EXPECT_EQ(DecideYtdlpUpdate(c.installed, c.tag, c.copy_exists), c.decision)
            << c.installed << " / " << c.tag << " / " << c.copy_exists;
}

// x86_64 maps to yt-dlp_linux, and aarch64 and armv7l to yt-dlp_linux_<arch>; an unknown or empty
// architecture gets the portable yt-dlp.
TEST(YtdlpUpdateRules, TheBuildForThisMachine) {
    EXPECT_EQ(PreferredYtdlpAsset("x86_64"), "yt-dlp_linux");
    EXPECT_EQ(PreferredYtdlpAsset("aarch64"), "yt-dlp_linux_aarch64");
    EXPECT_EQ(PreferredYtdlpAsset("armv7l"), "yt-dlp_linux_armv7l");
    EXPECT_EQ(PreferredYtdlpAsset("riscv64"), "yt-dlp");
    EXPECT_EQ(PreferredYtdlpAsset(""), "yt-dlp");
    // Whatever machine runs the test, it must report some architecture.
    EXPECT_FALSE(MachineArchitecture().empty());

    struct Case {
        std::vector<std::string> assets;
        const char* preferred;
        const char* chosen;
    };
    // ChooseYtdlpAsset takes the preferred name if the release lists it, else the portable yt-dlp,
    // else nothing; names must match exactly, so .zip and .tar.gz builds never count.
    const Case cases[] = {
        {kAllAssets, "yt-dlp_linux", "yt-dlp_linux"},
        {kAllAssets, "yt-dlp_linux_aarch64", "yt-dlp_linux_aarch64"},
        {kAllAssets, "yt-dlp_linux_armv7l", "yt-dlp"},  // not built: the portable one
        {{"yt-dlp", "SHA2-256SUMS"}, "yt-dlp_linux", "yt-dlp"},
        {{"yt-dlp.exe", "yt-dlp_macos", "yt-dlp_linux.zip", "SHA2-256SUMS"}, "yt-dlp_linux", ""},
        {{"yt-dlp_linux.tar.gz"}, "yt-dlp_linux", ""},
        {{}, "yt-dlp_linux", ""},
    };
    for (const Case& c : cases) {
        std::vector<net::ReleaseAsset> assets;
        // Every asset gets a URL built from its name; only the names matter to the choice.
        for (const std::string& name : c.assets) assets.push_back({name, "https://x/" + name});
        EXPECT_EQ(ChooseYtdlpAsset(assets, c.preferred), c.chosen) << c.preferred;
    }
}

// Public: the table cases below set up their faults through it.
class YtdlpUpdateTest : public ::testing::Test {
public:
    // The test's API and web host names are set, then a sound release and build are served; a
    // later Serve on the same path takes the place of these routes, which is how each failure case
    // puts in its fault.
    void SetUp() override {
        env_.Adjust([](net::WebConfig& c) {
            c.code.api = "release.test";
            c.code.web = "cdn.test";
        });
        ServeRelease(ReleaseJson(kTag, kAllAssets));
        ServeAsset(kNewProgram);
    }

    // Answers the path the update asks for the latest release.
    void ServeRelease(const std::string& json) {
        env_.https.Serve("/repos/yt-dlp/yt-dlp/releases/latest",
                         HttpReply::Text(json, "application/json"));
    }
    // The build behind one redirect, as the web host serves it; the list names its digest.
    void ServeAsset(const std::string& content, const std::string& listed_content = "") {
        // The build is one redirect away, and that hop counts toward the budget tested in
        // RedirectBudgetOfThree.
        env_.https.Serve(kAssetPath, HttpReply::Redirect(302, "https://cdn.test/objects/1"));
        env_.https.Serve("/objects/1", HttpReply::Text(content, "application/octet-stream"));
        // listed_content lets the list name the digest of different bytes than those served; when
        // empty, the served content is listed. The extra yt-dlp line means the right entry must be
        // found by its name.
        ServeSums({{"yt-dlp_linux", listed_content.empty() ? content : listed_content},
                   {"yt-dlp", "another build"}});
    }
    void ServeSums(const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string list;
        // One line per entry: the digest, two spaces, then the asset name.
        for (const auto& [name, content] : entries) list += DigestOf(content) + "  " + name + "\n";
        // The checksum list is also reached through one redirect.
        env_.https.Serve(kSumsPath, HttpReply::Redirect(302, "https://cdn.test/objects/sums"));
        env_.https.Serve("/objects/sums", HttpReply::Text(list));
    }
    // Sha256OfFile takes a path, so the text goes through a scratch file, which is overwritten on
    // each call.
    std::string DigestOf(const std::string& content) {
        WriteFile(scratch_ / "digest-input", content);
        return net::Sha256OfFile(scratch_ / "digest-input");
    }

    // The preferred build is fixed at yt-dlp_linux rather than taken from the machine, so these
    // cases are the same on any architecture; the installed version is the only thing a case
    // varies.
    YtdlpUpdateSetup Setup(const std::string& installed) const {
        YtdlpUpdateSetup setup;
        setup.api_host = "release.test";
        setup.web_host = "cdn.test";
        setup.target = target_;
        setup.installed_version = installed;
        setup.preferred_asset = "yt-dlp_linux";
        return setup;
    }
    // Mode 0750 is what the failure table later checks for exactly, after each failed update.
    void InstallOldCopy() {
        fs::create_directories(target_.parent_path());
        WriteFile(target_, kOldProgram);
        fs::permissions(target_, fs::perms(0750));
    }
    // Only the path is compared, so a request for the build on any host counts.
    bool AssetRequested() const {
        for (const auto& request : env_.https.Requests())
            if (request.path == kAssetPath) return true;
        return false;
    }
    // Only our copy is ever in the data folder: no partial or temporary file stays.
    std::vector<std::string> DataFolderFiles() const {
        std::vector<std::string> names;
        // Before the first install the folder may not exist; that gives an empty list.
        if (!fs::exists(target_.parent_path())) return names;
        for (const auto& entry : fs::directory_iterator(target_.parent_path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // The test https server: it stands in for both host names and records every request in order.
    testing::WebTestEnv env_;
    // Stands in as XDG_DATA_HOME in the tests that run the thread.
    TempFolder data_;
    TempFolder scratch_;
    // Declared after data_, which its initializer reads; it equals InstalledYtdlpPath when
    // XDG_DATA_HOME is data_ (asserted in the data folder test).
    fs::path target_ = data_ / "Lumenplayer/yt-dlp";
};

TEST_F(YtdlpUpdateTest, AGoodUpdateReplacesOurCopyWithAWorkingExecutable) {
    struct Case {
        const char* name;
        bool old_copy;
        const char* installed;
    };
    const Case cases[] = {
        {"first start", false, ""},
        {"older tag", true, "2000.01.01"},
        {"copy deleted", false, kTag},
    };
    // Each case starts from no data folder. "copy deleted" records kTag but has no file, so it
    // still installs.
    for (const Case& c : cases) {
        fs::remove_all(target_.parent_path());
        if (c.old_copy) InstallOldCopy();
        const YtdlpUpdateOutcome outcome = UpdateYtdlp(Setup(c.installed));
        ASSERT_EQ(outcome.result, Result::kInstalled) << c.name << ": " << outcome.reason;
        EXPECT_EQ(outcome.tag, kTag);
        EXPECT_EQ(outcome.asset, "yt-dlp_linux");
        EXPECT_EQ(ReadFile(target_), kNewProgram) << c.name;
        // The new file must be executable by its owner, or the version check below could not run
        // it.
        EXPECT_EQ(fs::status(target_).permissions() & fs::perms::owner_exec, fs::perms::owner_exec)
            << c.name;
        EXPECT_EQ(DataFolderFiles(), std::vector<std::string>{"yt-dlp"}) << c.name;
        // It runs as the yt-dlp in use.
        SetYtdlpPath(target_);
        EXPECT_EQ(YtdlpVersion(), kTag) << c.name;
        SetYtdlpPath({});
    }
}

TEST_F(YtdlpUpdateTest, TheSameTagWithTheCopyPresentDownloadsNothing) {
    // The copy on disk is the old program, yet the recorded version kTag alone decides that
    // nothing is due: the copy is not run to check.
    InstallOldCopy();
    const YtdlpUpdateOutcome outcome = UpdateYtdlp(Setup(kTag));
    EXPECT_EQ(outcome.result, Result::kUpToDate);
    EXPECT_FALSE(AssetRequested());
    EXPECT_EQ(ReadFile(target_), kOldProgram);
}

// Nothing that fails leaves anything but the old copy, byte for byte, with its permissions.
TEST_F(YtdlpUpdateTest, FailuresLeaveTheOldCopyAsItWas) {
    struct Case {
        const char* name;
        std::function<void(YtdlpUpdateTest&)> serve;
        Result result;
    };
    // A 404 reply, shared by the missing-list and missing-build cases.
    HttpReply missing = HttpReply::Text("Not Found");
    missing.status = 404;
    const Case cases[] = {
        {"digest differs",
         [](YtdlpUpdateTest& t) { t.ServeAsset("#!/bin/sh\necho tampered\n", kNewProgram); },
         Result::kNotVerified},
        {"list does not name the build",
         [](YtdlpUpdateTest& t) {
             // The list lacks a yt-dlp_linux line, so there is no digest to check the build
             // against.
             t.ServeSums({{"yt-dlp", "x"}, {"yt-dlp.exe", "y"}});
         },
         Result::kNoChecksum},
        {"release without a checksum list",
         [](YtdlpUpdateTest& t) {
             // The build is offered but the release has no SHA2-256SUMS asset; without a list the
             // update does not download the build.
             t.ServeRelease(ReleaseJson(kTag, {"yt-dlp", "yt-dlp_linux", "yt-dlp.exe"}));
         },
         Result::kNoChecksum},
        {"checksum list missing",  // its error page lists nothing
         [missing](YtdlpUpdateTest& t) { t.env_.https.Serve(kSumsPath, missing); },
         Result::kNoChecksum},
        {"checksum list unreachable",
         [](YtdlpUpdateTest& t) {
             // The redirect target for the list closes without an answer; that is a download
             // failure, not a missing checksum.
             HttpReply hang_up;
             hang_up.mode = HttpReply::Mode::kCloseWithoutAnswer;
             t.env_.https.Serve("/objects/sums", hang_up);
         },
         Result::kDownloadFailed},
        {"build missing",
         [missing](YtdlpUpdateTest& t) { t.env_.https.Serve("/objects/1", missing); },
         Result::kDownloadFailed},
        {"no Linux build",
         [](YtdlpUpdateTest& t) {
             // Only a .zip Linux build is offered, and it is not accepted.
             t.ServeRelease(ReleaseJson(
                 kTag, {"SHA2-256SUMS", "yt-dlp.exe", "yt-dlp_macos", "yt-dlp_linux.zip"}));
         },
         Result::kNoLinuxAsset},
        {"garbage answer",
         [](YtdlpUpdateTest& t) { t.ServeRelease("\x01\x02 not json { [ \"tag_name\" ]"); },
         Result::kNoTag},
        {"white space in the pattern",
         [](YtdlpUpdateTest& t) {
             // The sound answer, with one space after the colon.
             std::string json = ReleaseJson(kTag, kAllAssets);
             // 11 is the length of "tag_name": including both quotes and the colon.
             json.replace(json.find("\"tag_name\":"), 11, "\"tag_name\": ");
             t.ServeRelease(json);
         },
         Result::kNoTag},
        {"rate limit document",
         [](YtdlpUpdateTest& t) {
             // A rate-limit body with status 403: it is non-empty but has no tag, so the result is
             // kNoTag rather than kNoAnswer.
             HttpReply limit = HttpReply::Text(
                 "{\"message\":\"API rate limit exceeded\",\"documentation_url\":\"x\"}");
             limit.status = 403;
             // It replaces the release answer for the whole case.
             t.env_.https.Serve("/repos/yt-dlp/yt-dlp/releases/latest", limit);
         },
         Result::kNoTag},
        {"a tag that is a path",
         [](YtdlpUpdateTest& t) { t.ServeRelease(ReleaseJson("../../evil", kAllAssets)); },
         Result::kNoTag},
        {"empty answer", [](YtdlpUpdateTest& t) { t.ServeRelease(""); }, Result::kNoAnswer},
    };
    for (const Case& c : cases) {
        // SetUp is called again so each case starts from the sound routes; the request log goes on
        // growing across cases.
        SetUp();  // a sound release, then the case's fault
        // The old copy is written again with mode 0750, since an earlier case could have changed
        // it.
        InstallOldCopy();
        c.serve(*this);
        const YtdlpUpdateOutcome outcome = UpdateYtdlp(Setup("2000.01.01"));
        EXPECT_EQ(outcome.result, c.result) << c.name << ": " << outcome.reason;
        // Every failure must give a reason.
        EXPECT_FALSE(outcome.reason.empty()) << c.name;
        EXPECT_EQ(ReadFile(target_), kOldProgram) << c.name;
        // The mode must still be exactly 0750, not just have the owner's execute bit.
        EXPECT_EQ(fs::status(target_).permissions(), fs::perms(0750)) << c.name;
        EXPECT_EQ(DataFolderFiles(), std::vector<std::string>{"yt-dlp"}) << c.name;
    }
}

// Three redirects are followed; the fourth makes the download fail before anything is written.
TEST_F(YtdlpUpdateTest, RedirectBudgetOfThree) {
    // Each count builds its own chain, kAssetPath → /hop/n/1 → … → /hop/n/n; with n=2, kAssetPath
    // → /hop/2/1 → /hop/2/2, which serves the program. The n in the path keeps chains from
    // different counts apart.
    for (int redirects : {1, 2, 3, 4, 6}) {
        // Earlier counts installed the new program, so the old copy is put back each time.
        InstallOldCopy();
        std::string from = kAssetPath;
        for (int i = 1; i <= redirects; ++i) {
            const std::string to = "/hop/" + std::to_string(redirects) + "/" + std::to_string(i);
            env_.https.Serve(from, HttpReply::Redirect(302, "https://cdn.test" + to));
            from = to;
        }
        // The list from SetUp still names kNewProgram's digest, so a download that arrives passes
        // the check.
        env_.https.Serve(from, HttpReply::Text(kNewProgram));
        // "2000.01.01" differs from kTag, so every count decides to install.
        const YtdlpUpdateOutcome outcome = UpdateYtdlp(Setup("2000.01.01"));
        if (redirects <= 3) {
            EXPECT_EQ(outcome.result, Result::kInstalled) << redirects << ": " << outcome.reason;
            EXPECT_EQ(ReadFile(target_), kNewProgram) << redirects;
        } else {
            EXPECT_EQ(outcome.result, Result::kDownloadFailed) << redirects;
            EXPECT_EQ(ReadFile(target_), kOldProgram) << redirects;
            EXPECT_EQ(DataFolderFiles(), std::vector<std::string>{"yt-dlp"}) << redirects;
        }
    }
}

// Only the build for this machine or the portable one is taken, from the release of the tag.
TEST_F(YtdlpUpdateTest, ThePortableBuildWhenThereIsNoneForThisMachine) {
    // The release has no yt-dlp_linux, so the preference falls back to the portable yt-dlp, served
    // directly with no redirect.
    ServeRelease(ReleaseJson(kTag, {"SHA2-256SUMS", "yt-dlp", "yt-dlp.exe"}));
    env_.https.Serve("/yt-dlp/yt-dlp/releases/download/2099.01.01/yt-dlp",
                     HttpReply::Text(kNewProgram));
    // The yt-dlp_linux line names other bytes; it is never consulted, because that build is not
    // chosen.
    ServeSums({{"yt-dlp", kNewProgram}, {"yt-dlp_linux", "other"}});
    // An empty recorded version, as on a first start.
    const YtdlpUpdateOutcome outcome = UpdateYtdlp(Setup(""));
    ASSERT_EQ(outcome.result, Result::kInstalled) << outcome.reason;
    EXPECT_EQ(outcome.asset, "yt-dlp");
    EXPECT_EQ(ReadFile(target_), kNewProgram);
}

// At exit the thread's stop signal ends a download that has stalled; the old copy stays.
TEST_F(YtdlpUpdateTest, StoppingEndsAStalledDownload) {
    // Both limits are two minutes, so within the test only the stop can end the transfer, not a
    // timeout.
    env_.Adjust([](net::WebConfig& c) {
        c.limits.connect_timeout_ms = 120000;
        c.limits.stall_seconds = 120;
    });
    // The headers and the first 10 of 100000 bytes are sent, then the reply stalls.
    HttpReply stall = HttpReply::Text(std::string(100000, 'x'));
    stall.mode = HttpReply::Mode::kStallAfterHeaders;
    stall.stall_after_bytes = 10;
    env_.https.Serve("/objects/1", stall);
    InstallOldCopy();

    std::optional<YtdlpUpdateOutcome> finished;
    // The thread's target is taken from XDG_DATA_HOME, which makes it target_.
    testing::ScopedEnv data_home("XDG_DATA_HOME", data_.path().c_str());
    YtdlpUpdatePorts ports;
    ports.installed_version = [] { return std::string("2000.01.01"); };
    ports.finished = [&](YtdlpUpdateOutcome outcome) { finished = std::move(outcome); };
    // A zero delay, so the attempt starts at once.
    YtdlpSelfUpdate update(ports, std::chrono::milliseconds(0));
    update.StartYtdlpUpdate();
    // Wait until the build's transfer has begun, then stop as the exit sequence does.
    for (int i = 0; i < 2000 && env_.https.Requests().size() < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The outcome must already have been delivered when Shutdown returns; the assertion below
    // relies on that.
    update.Shutdown();
    ASSERT_TRUE(finished.has_value());
    EXPECT_EQ(finished->result, Result::kCancelled);
    EXPECT_EQ(ReadFile(target_), kOldProgram);
    EXPECT_EQ(DataFolderFiles(), std::vector<std::string>{"yt-dlp"});
}

// The thread of a run: our copy in the data folder becomes the yt-dlp in use, and the outcome
// carries the tag for the setting, which is written without touching the rest of the file.
TEST_F(YtdlpUpdateTest, TheRunInstallsIntoTheDataFolderAndTheTagIsStored) {
    testing::ScopedEnv data_home("XDG_DATA_HOME", data_.path().c_str());
    ASSERT_EQ(InstalledYtdlpPath(), target_);
    // The thread asks for the build for this machine, so the route follows the architecture the
    // test runs on.
    const std::string machine_asset = PreferredYtdlpAsset(MachineArchitecture());
    env_.https.Serve("/yt-dlp/yt-dlp/releases/download/2099.01.01/" + machine_asset,
                     HttpReply::Text(kNewProgram));
    ServeSums({{machine_asset, kNewProgram}});
    // The thread must replace this system path with target_ once it has installed.
    SetYtdlpPath("/usr/bin/yt-dlp");  // the system copy found at start-up

    std::optional<YtdlpUpdateOutcome> finished;
    YtdlpUpdatePorts ports;
    ports.installed_version = [] { return std::string(); };
    ports.finished = [&](YtdlpUpdateOutcome outcome) { finished = std::move(outcome); };
    YtdlpSelfUpdate update(ports, std::chrono::milliseconds(0));
    update.StartYtdlpUpdate();
    // The second start in the same run is ignored, so only one attempt takes place.
    update.StartYtdlpUpdate();  // one attempt a run
    // This blocks until the thread has finished and called finished.
    update.WaitForWorkers();
    ASSERT_TRUE(finished.has_value());
    ASSERT_EQ(finished->result, Result::kInstalled) << finished->reason;
    EXPECT_EQ(YtdlpPath(), target_);
    EXPECT_EQ(YtdlpVersion(), kTag);
    SetYtdlpPath({});

    const fs::path ini = scratch_ / "Lumenplayer.ini";
    WriteFile(ini, "[YouTube]\nApiKey=abc\n[Playback]\nVolume=40\n");
    // A file with no YtdlpVersion key reads as empty.
    EXPECT_EQ(ReadYtdlpVersion(ini), "");
    ASSERT_TRUE(StoreYtdlpVersion(ini, finished->tag));
    EXPECT_EQ(ReadYtdlpVersion(ini), kTag);
    const store::IniDocument kept = store::IniDocument::Load(ini);
    EXPECT_EQ(kept.Get("YouTube", "ApiKey"), "abc");
    EXPECT_EQ(kept.Get("Playback", "Volume"), "40");
    // A stored value of 80 characters reads back cut to 63, the same length limit IsUsableTag
    // keeps for tags.
    WriteFile(ini, "[YouTube]\nYtdlpVersion=" + std::string(80, '7') + "\n");
    EXPECT_EQ(ReadYtdlpVersion(ini), std::string(63, '7'));
}

// On the main thread: only an installation stores its tag, in the settings file as it is; the
// exit sequence stops a thread still waiting for its start.
TEST_F(YtdlpUpdateTest, TheMainThreadStoresTheTagOfAnInstallationOnly) {
    // The recorded version starts as the old one, so any rewrite shows.
    const fs::path ini = scratch_ / "Lumenplayer.ini";
    WriteFile(ini, "[YouTube]\nYtdlpVersion=2000.01.01\n");
    Switchboard switchboard;
    // With no ports and a one-hour delay, the thread does not begin during the test.
    YtdlpSelfUpdate update({}, std::chrono::hours(1));
    // The routes handle msg::kYtdlpUpdated on the switchboard, reading and writing the version in
    // ini.
    RegisterYtdlpUpdateRoutes(switchboard, update, ini);
    struct Case {
        Result result;
        const char* stored;
    };
    // The order matters: the two results that do not install come first and must leave 2000.01.01
    // in place, and only kInstalled writes kTag.
    for (const Case c : {Case{Result::kNotVerified, "2000.01.01"},
                         Case{Result::kUpToDate, "2000.01.01"}, Case{Result::kInstalled, kTag}}) {
        YtdlpUpdateOutcome outcome;
        outcome.result = c.result;
        outcome.tag = kTag;
        // Each outcome carries kTag, so only the result can decide whether it is stored.
        switchboard.PostMessage(msg::kYtdlpUpdated, 0, 0, outcome);
        // Posted messages are handled here, synchronously, before the file is read.
        switchboard.ProcessPosted();
        EXPECT_EQ(ReadYtdlpVersion(ini), c.stored);
    }
    // The thread is now waiting out its hour-long delay.
    update.StartYtdlpUpdate();
    EXPECT_TRUE(switchboard.RunExitSequence());  // returns although the delay is an hour
}

}  // namespace
}  // namespace lumen::youtube
