#include "net/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/web_test_env.h"
#include "support/temp_folder.h"

namespace lumen::net {
namespace {

namespace fs = std::filesystem;
using testing::HttpReply;
using testing::HttpRequestRecord;
using testing::TempFolder;
using testing::WebTestEnv;

// Error codes the client reports in FetchDiagnostics::error_code and passes to WinInetErrorText;
// the tests compare against these named values.
constexpr std::uint32_t kCouldNotResolve = 6;
constexpr std::uint32_t kTimedOut = 28;
constexpr std::uint32_t kPeerFailedVerification = 60;

// Each test gets a fresh environment and folder, so recorded requests and connection counts start
// empty; the exact counts checked below rely on this.
class HttpClientTest : public ::testing::Test {
protected:
    WebTestEnv env_;
    TempFolder temp_;
};

TEST_F(HttpClientTest, FetchUrlTextSendsAgentAndBothAcceptLinesAndTakesCapitalScheme) {
    env_.https.Serve("/json", HttpReply::Text("{\"ok\":1}"));
    EXPECT_EQ(FetchUrlText("HTTPS://iheart.test/json", "Accept: application/json\r\n"),
              "{\"ok\":1}");
    const auto requests = env_.https.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("User-Agent"), "Lumenplayer/1.0");
    EXPECT_EQ(requests[0].HeaderValues("Accept"),
              (std::vector<std::string>{"*/*", "application/json"}));
}

// The scheme check runs before any connection: both servers count zero connections, status and
// error_code stay 0, and only error_text says what went wrong.
TEST_F(HttpClientTest, HttpGetTextRejectsCapitalSchemeWithoutOpeningAnything) {
    FetchDiagnostics d;
    EXPECT_EQ(HttpGetText("HTTPS://feeds.test/feed.xml", &d), "");
    EXPECT_EQ(d.error_text, "Unsupported URL scheme (expected http:// or https://)");
    EXPECT_EQ(d.error_code, 0u);
    EXPECT_EQ(d.status, 0u);
    EXPECT_EQ(env_.https.ConnectionCount() + env_.http.ConnectionCount(), 0);
}

// A URL that stops at the host is sent with "/" as its target by all three calls, over both
// schemes.
TEST_F(HttpClientTest, HostWithoutPathRequestsRoot) {
    env_.https.Serve("/", HttpReply::Text("root"));
    env_.http.Serve("/", HttpReply::Text("plain root"));
    FetchDiagnostics d;
    EXPECT_EQ(HttpGetText("https://feeds.test", &d), "root");
    EXPECT_EQ(d.status, 200u);
    EXPECT_EQ(HttpGetText("http://feeds.test"), "plain root");
    EXPECT_EQ(FetchUrlText("https://feeds.test"), "root");
    for (const HttpRequestRecord& r : env_.https.Requests()) EXPECT_EQ(r.target, "/");
    EXPECT_EQ(env_.http.Requests().at(0).target, "/");
}

TEST_F(HttpClientTest, HttpGetTextDoesNotHonourAPortInsideTheHost) {
    env_.https.Serve("/feed.xml", HttpReply::Text("<rss/>"));
    // The whole-URL function reaches the port; the host-and-path one does not.
    EXPECT_EQ(FetchUrlText(env_.https.BaseUrl() + "/feed.xml"), "<rss/>");
    const int before = env_.https.ConnectionCount();
    FetchDiagnostics d;
    EXPECT_EQ(HttpGetText(env_.https.BaseUrl() + "/feed.xml", &d), "");
    EXPECT_EQ(d.status, 0u);
    EXPECT_NE(d.error_code, 0u);
    EXPECT_FALSE(d.error_text.empty());
    EXPECT_EQ(env_.https.ConnectionCount(), before);
}

// A 404 is not a failure: its page comes back as text, error_code stays 0, and preview holds the
// first 400 bytes of a page built to exceed 1000.
TEST_F(HttpClientTest, ErrorPagesAreReturnedWithTheirDiagnostics) {
    std::string page = "<html><body>";
    while (page.size() < 1000) page += "Not here. ";
    HttpReply reply = HttpReply::Text(page, "text/html");
    reply.status = 404;
    env_.https.Serve("/missing.xml", reply);
    EXPECT_EQ(FetchUrlText("https://feeds.test/missing.xml"), page);
    FetchDiagnostics d;
    EXPECT_EQ(HttpGetText("https://feeds.test/missing.xml", &d), page);
    EXPECT_EQ(d.status, 404u);
    EXPECT_EQ(d.error_code, 0u);
    EXPECT_EQ(d.bytes_received, page.size());
    EXPECT_EQ(d.preview, page.substr(0, 400));
}

// A .invalid name never resolves, so no status arrives and nothing is received; the message has
// its trailing full stop trimmed.
TEST_F(HttpClientTest, UnresolvableNameGivesCodeAndMessageWithoutFullStop) {
    FetchDiagnostics d;
    EXPECT_EQ(HttpGetText("https://no-such-host.invalid/feed.xml", &d), "");
    EXPECT_EQ(d.status, 0u);
    EXPECT_EQ(d.error_code, kCouldNotResolve);
    ASSERT_FALSE(d.error_text.empty());
    EXPECT_NE(d.error_text.back(), '.');
    EXPECT_EQ(d.bytes_received, 0u);
    EXPECT_EQ(FetchUrlText("https://no-such-host.invalid/feed.xml"), "");
}

// All three text functions are held to the same two rules: text ends at the first zero byte, and a
// byte that is not valid UTF-8 (here 0xE9 followed by '!') becomes the three-byte UTF-8
// replacement character.
TEST_F(HttpClientTest, TextStopsAtAZeroByteAndInvalidUtf8IsReplaced) {
    env_.https.Serve("/zero", HttpReply::Text(std::string("abc\0def", 7)));
    env_.https.Serve("/latin1", HttpReply::Text("caf\xE9!"));
    struct Case {
        const char* name;
        std::string (*fetch)(const std::string&);
    };
    const Case cases[] = {
        {"FetchUrlText", [](const std::string& u) { return FetchUrlText(u); }},
        {"HttpGetText", [](const std::string& u) { return HttpGetText(u); }},
        {"FetchApiText", [](const std::string& u) { return FetchApiText(u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fetch("https://feeds.test/zero"), "abc");
        EXPECT_EQ(c.fetch("https://feeds.test/latin1"), "caf\xEF\xBF\xBD!");
    }
}

// The cut happens per block, not once for the whole text: the zero at index 10 drops the rest of
// the first 4095 bytes, yet the four bytes of tail that follow are kept, so the test expects a
// block to end right after those 4095 bytes.
TEST_F(HttpClientTest, FetchApiTextCutsEachBlockAtItsZeroByte) {
    std::string body(4095, 'a');
    body[10] = '\0';
    body += "tail";
    env_.https.Serve("/api", HttpReply::Text(body));
    EXPECT_EQ(FetchApiText("https://feeds.test/api"), std::string(10, 'a') + "tail");
}

// A server that accepts but never answers gives the time-out code with status 0, since no status
// line ever arrived.
TEST_F(HttpClientTest, AServerThatNeverAnswersTimesOut) {
    HttpReply silent;
    silent.mode = HttpReply::Mode::kNeverAnswer;
    env_.https.Serve("/hang", silent);
    FetchDiagnostics d;
    EXPECT_EQ(HttpGetText("https://feeds.test/hang", &d), "");
    EXPECT_EQ(d.status, 0u);
    EXPECT_EQ(d.error_code, kTimedOut);
    EXPECT_EQ(FetchUrlText("https://feeds.test/hang"), "");
}

// After headers and 7 body bytes the server stalls: status 200 is kept, the 7 bytes are returned,
// and error_code still records the time-out.
TEST_F(HttpClientTest, AStalledBodyEndsWithWhatArrived) {
    HttpReply stall = HttpReply::Text("partial body that never ends");
    stall.mode = HttpReply::Mode::kStallAfterHeaders;
    stall.stall_after_bytes = 7;
    env_.https.Serve("/stall", stall);
    FetchDiagnostics d;
    EXPECT_EQ(HttpGetText("https://feeds.test/stall", &d), "partial");
    EXPECT_EQ(d.status, 200u);
    EXPECT_EQ(d.error_code, kTimedOut);
}

// With a 65536-byte cap a 300000-byte body is cut to exactly the cap, and the cut counts as
// success (error_code 0) for both functions.
TEST_F(HttpClientTest, TextBodiesStopAtTheCap) {
    env_.Adjust([](WebConfig& c) { c.limits.text_body_cap = 65536; });
    env_.https.Serve("/big", HttpReply::Text(std::string(300000, 'x')));
    FetchDiagnostics d;
    EXPECT_EQ(HttpGetText("https://feeds.test/big", &d).size(), 65536u);
    EXPECT_EQ(d.bytes_received, 65536u);
    EXPECT_EQ(d.error_code, 0u);
    EXPECT_EQ(FetchUrlText("https://feeds.test/big").size(), 65536u);
}

// The handler answers per request: without the expected header it sends a 401 with a Basic
// challenge, so a successful fetch takes two requests.
TEST_F(HttpClientTest, CredentialsAnswerTheChallenge) {
    env_.https.Route("/private.xml", [](const HttpRequestRecord& r) {
        // "reader:s3cret" in Base64.
        if (r.Header("Authorization") == "Basic cmVhZGVyOnMzY3JldA==")
            return HttpReply::Text("<rss>members</rss>");
        HttpReply denied = HttpReply::Text("denied");
        denied.status = 401;
        denied.headers.emplace_back("WWW-Authenticate", "Basic realm=\"members\"");
        return denied;
    });
    FetchDiagnostics d;
    EXPECT_EQ(HttpGetTextWithCredentials("https://feeds.test/private.xml", "reader", "s3cret", &d),
              "<rss>members</rss>");
    EXPECT_EQ(d.status, 200u);
    // Challenge first, then the answer.
    const auto requests = env_.https.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("Authorization"), "");

    // Empty credentials send no Authorization header, and the 401 page is returned as text with
    // its status.
    FetchDiagnostics anonymous;
    EXPECT_EQ(HttpGetTextWithCredentials("https://feeds.test/private.xml", "", "", &anonymous),
              "denied");
    EXPECT_EQ(anonymous.status, 401u);
    EXPECT_EQ(env_.https.Requests().back().Header("Authorization"), "");
}

// Clearing ca_file leaves only the system store, which the tests expect not to vouch for the test
// server's certificate, so the handshake fails before any status arrives.
TEST_F(HttpClientTest, CertificatesAreVerified) {
    env_.https.Serve("/feed.xml", HttpReply::Text("<rss/>"));
    env_.Adjust([](WebConfig& c) { c.test.ca_file.clear(); });  // the system store only
    FetchDiagnostics d;
    EXPECT_EQ(HttpGetText("https://feeds.test/feed.xml", &d), "");
    EXPECT_EQ(d.status, 0u);
    EXPECT_EQ(d.error_code, kPeerFailedVerification);
    EXPECT_EQ(FetchUrlText("https://feeds.test/feed.xml"), "");
}

// A redirect from http to https is followed, but one to a file URL is not, and file URLs given
// directly are refused by both the text fetch and the download.
TEST_F(HttpClientTest, RedirectsAreFollowedButNeverToOtherSchemes) {
    env_.http.Serve("/old.xml", HttpReply::Redirect(301, "https://feeds.test/new.xml"));
    env_.https.Serve("/new.xml", HttpReply::Text("<rss>moved</rss>"));
    env_.https.Serve("/evil", HttpReply::Redirect(302, "file:///etc/passwd"));
    EXPECT_EQ(HttpGetText("http://feeds.test/old.xml"), "<rss>moved</rss>");
    EXPECT_EQ(FetchUrlText("http://feeds.test/old.xml"), "<rss>moved</rss>");
    EXPECT_EQ(FetchUrlText("https://feeds.test/evil").find("root:"), std::string::npos);
    EXPECT_EQ(FetchUrlText("file:///etc/passwd"), "");
    std::atomic<bool> cancel{false};
    EXPECT_FALSE(DownloadUrlToFile("file:///etc/passwd", temp_ / "passwd", cancel));
}

// Code 0 and an unknown code both give an empty string; a known code gives text without a trailing
// full stop.
TEST(WinInetErrorTextTest, TrimmedMessageAndEmptyForZero) {
    EXPECT_EQ(WinInetErrorText(0), "");
    const std::string text = WinInetErrorText(kCouldNotResolve);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '.');
    EXPECT_EQ(WinInetErrorText(100000), "");
}

// ---- Downloads -------------------------------------------------------------------------------

TEST_F(HttpClientTest, DownloadUrlToFileCreatesTheFolderAndWritesTheBody) {
    const std::string audio(100000, 'm');
    env_.https.Serve("/ep.mp3", HttpReply::Text(audio, "audio/mpeg"));
    std::atomic<bool> cancel{false};
    const fs::path target = temp_ / "Show/ep.mp3";
    // The Show folder does not exist beforehand, so the download must create it.
    ASSERT_TRUE(DownloadUrlToFile("https://cdn.test/ep.mp3", target, cancel));
    EXPECT_EQ(testing::ReadFile(target), audio);

    // The counts follow the episode's body, also behind a redirect (whose page is not counted).
    env_.http.Serve("/moved.mp3", HttpReply::Redirect(302, "https://cdn.test/ep.mp3"));
    // Behind the 302, counts.written and counts.length both equal the episode's size; the
    // redirect's own body is not added to either.
    TransferCounts counts;
    ASSERT_TRUE(
        DownloadUrlToFile("http://cdn.test/moved.mp3", temp_ / "Show/again.mp3", cancel, &counts));
    EXPECT_EQ(counts.written.load(), audio.size());
    EXPECT_EQ(counts.length.load(), audio.size());
}

TEST_F(HttpClientTest, DownloadUrlToFileLeavesNothingBehindWhenItDoesNotFinish) {
    HttpReply stall = HttpReply::Text(std::string(50000, 'm'));
    stall.mode = HttpReply::Mode::kStallAfterHeaders;
    stall.stall_after_bytes = 20000;
    env_.https.Serve("/stall.mp3", stall);
    HttpReply missing = HttpReply::Text("gone");
    missing.status = 404;
    env_.https.Serve("/missing.mp3", missing);
    env_.https.Serve("/ep.mp3", HttpReply::Text(std::string(50000, 'm')));

    struct Case {
        const char* url;
        bool cancelled;
    };
    // A stalled body, a 404 and a flag already set: each must return false and leave no target
    // file.
    const Case cases[] = {
        {"https://cdn.test/stall.mp3", false},
        {"https://cdn.test/missing.mp3", false},
        {"https://cdn.test/ep.mp3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::atomic<bool> cancel{c.cancelled};
        const fs::path target = temp_ / "episode.mp3";
        EXPECT_FALSE(DownloadUrlToFile(c.url, target, cancel));
        EXPECT_FALSE(fs::exists(target));
    }
}

// The last argument is the redirect budget, as the next test shows.
TEST_F(HttpClientTest, DownloadFileWithProgressReportsAndCancels) {
    const std::string body(200000, 'z');
    env_.https.Serve("/release.tar.gz", HttpReply::Text(body, "application/gzip"));
    const fs::path target = temp_ / "release.tar.gz";

    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    ASSERT_TRUE(DownloadFileWithProgress(
        "https://release.test/release.tar.gz", target,
        [&](std::uint64_t done, std::uint64_t total) {
            calls.emplace_back(done, total);
            return true;
        },
        5));
    EXPECT_EQ(testing::ReadFile(target), body);
    ASSERT_FALSE(calls.empty());
    // The final report is (200000, 200000): done reaches the total taken from the reply's length.
    EXPECT_EQ(calls.back(), (std::pair<std::uint64_t, std::uint64_t>(200000, 200000)));

    fs::remove(target);
    int called = 0;
    EXPECT_FALSE(DownloadFileWithProgress(
        "https://release.test/release.tar.gz", target,
        [&](std::uint64_t, std::uint64_t) { return ++called > 1; }, 5));
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(HttpClientTest, DownloadFileWithProgressSpendsItsRedirectBudget) {
    // Three redirects, one of them relative ("/r3", taken against release.test), lead to the file:
    // a budget of 2 fails, a budget of 3 succeeds.
    env_.https.Serve("/r1", HttpReply::Redirect(302, "https://release.test/r2"));
    env_.https.Serve("/r2", HttpReply::Redirect(301, "/r3"));
    env_.https.Serve("/r3", HttpReply::Redirect(307, "https://cdn.test/file.bin"));
    env_.https.Serve("/file.bin", HttpReply::Text("payload"));
    const fs::path target = temp_ / "file.bin";

    EXPECT_FALSE(DownloadFileWithProgress("https://release.test/r1", target, nullptr, 2));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(DownloadFileWithProgress("https://release.test/r1", target, nullptr, 3));
    EXPECT_EQ(testing::ReadFile(target), "payload");
    EXPECT_FALSE(DownloadFileWithProgress("not a url", target, nullptr, 3));
}

// HttpsDownloadReplace downloads into target plus ".new", hands that file to the verifier, and
// swaps it in only if the verifier agrees.
TEST_F(HttpClientTest, HttpsDownloadReplaceSwapsOnlyAVerifiedFile) {
    const fs::path target = temp_ / "yt-dlp";
    testing::WriteFile(target, "old");
    fs::permissions(target, fs::perms::owner_all);
    env_.https.Serve("/latest", HttpReply::Redirect(302, "https://cdn.test/yt-dlp-2024"));
    env_.https.Serve("/yt-dlp-2024", HttpReply::Text("new program"));
    HttpReply missing = HttpReply::Text("no");
    missing.status = 404;
    env_.https.Serve("/missing", missing);

    auto reject = [](const fs::path&) { return false; };
    std::string verified;
    auto accept = [&](const fs::path& file) {
        verified = testing::ReadFile(file);
        return true;
    };
    fs::path temporary = target;
    temporary += ".new";

    // A rejecting verifier, a budget of 0 or -1 against the one redirect, and a 404 all fail, keep
    // the old content and leave no temporary file.
    EXPECT_FALSE(HttpsDownloadReplace("release.test", "/latest", target, 3, reject));
    EXPECT_FALSE(HttpsDownloadReplace("release.test", "/latest", target, 0, accept));
    EXPECT_FALSE(HttpsDownloadReplace("release.test", "/latest", target, -1, accept));
    EXPECT_FALSE(HttpsDownloadReplace("release.test", "/missing", target, 3, accept));
    EXPECT_EQ(testing::ReadFile(target), "old");
    EXPECT_FALSE(fs::exists(temporary));

    ASSERT_TRUE(HttpsDownloadReplace("release.test", "/latest", target, 3, accept));
    EXPECT_EQ(verified, "new program");
    EXPECT_EQ(testing::ReadFile(target), "new program");
    EXPECT_FALSE(fs::exists(temporary));
    // After the swap the target carries the owner's execute permission.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
}

// The release requests end when their cancel flag is set, even while the server says nothing:
// with long time-outs, only the flag can end them.
TEST_F(HttpClientTest, ReleaseRequestsEndWhenTheirCancelFlagIsSet) {
    env_.Adjust([](WebConfig& c) {
        c.limits.connect_timeout_ms = 120000;
        c.limits.stall_seconds = 120;
    });
    HttpReply silent;
    silent.mode = HttpReply::Mode::kNeverAnswer;
    env_.https.Serve("/hang", silent);
    HttpReply stall = HttpReply::Text(std::string(100000, 'x'));
    stall.mode = HttpReply::Mode::kStallAfterHeaders;
    stall.stall_after_bytes = 10;
    env_.https.Serve("/stall.tar.gz", stall);
    const fs::path target = temp_ / "release.tar.gz";

    struct Case {
        const char* path;
        std::function<bool(const std::atomic<bool>&)> run;
    };
    const Case cases[] = {
        {"/hang",
         [](const std::atomic<bool>& cancel) {
             return !ReleaseApiGet("release.test", "/hang", true, &cancel).empty();
         }},
        {"/hang",
         [&](const std::atomic<bool>& cancel) {
             return DownloadFileWithProgress("https://release.test/hang", target, nullptr, 5,
                                             &cancel);
         }},
        {"/stall.tar.gz",
         [&](const std::atomic<bool>& cancel) {
             return DownloadFileWithProgress("https://release.test/stall.tar.gz", target, nullptr,
                                             5, &cancel);
         }},
    };
    // The canceller waits until the server has recorded the new request, so the flag is set while
    // the client is already waiting for the server, not before it starts.
    for (const Case& c : cases) {
        std::atomic<bool> cancel{false};
        const std::size_t before = env_.https.Requests().size();
        std::thread canceller([&] {
            while (env_.https.Requests().size() == before)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            cancel = true;
        });
        EXPECT_FALSE(c.run(cancel)) << c.path;
        canceller.join();
        EXPECT_FALSE(fs::exists(target)) << c.path;
    }
    // A flag set before the call also fails the download.
    std::atomic<bool> already{true};
    EXPECT_FALSE(DownloadFileWithProgress("https://release.test/stall.tar.gz", target, nullptr, 5,
                                          &already));
}

TEST_F(HttpClientTest, HttpsGetBodyAndReleaseApiGet) {
    env_.https.Serve("/sums", HttpReply::Text("abc  yt-dlp\n"));
    env_.https.Serve("/empty", HttpReply::Text(""));
    env_.https.Serve("/repos/x/releases/latest", HttpReply::Text("{\"tag_name\":\"v1.26\"}"));
    std::string body = "stale";
    EXPECT_TRUE(HttpsGetBody("release.test", "/sums", body));
    EXPECT_EQ(body, "abc  yt-dlp\n");
    // An empty body counts as failure, and the output string is overwritten with the empty body
    // rather than keeping the previous text.
    EXPECT_FALSE(HttpsGetBody("release.test", "/empty", body));
    EXPECT_EQ(body, "");

    EXPECT_EQ(ReleaseApiGet("release.test", "/repos/x/releases/latest", true),
              "{\"tag_name\":\"v1.26\"}");
    // With true as the third argument, the request carries the v3 JSON Accept header and exactly
    // one User-Agent line.
    const HttpRequestRecord last = env_.https.Requests().back();
    EXPECT_EQ(last.Header("Accept"), "application/vnd.github.v3+json");
    EXPECT_EQ(last.HeaderValues("User-Agent"), std::vector<std::string>{"Lumenplayer/1.0"});
}

}  // namespace
}  // namespace lumen::net
