// The single-instance channel, in process and between real lumenplayer processes.
#include "platform/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "support/player_fixture.h"
#include "support/process.h"
#include "support/temp_folder.h"

extern char** environ;

namespace lumen::platform {
namespace {
namespace fs = std::filesystem;
using lumen::testing::PlayerProcessTest;
using lumen::testing::Process;
using lumen::testing::ReadFile;
using lumen::testing::TempFolder;
using lumen::testing::WaitFor;
using lumen::testing::WriteFile;
using namespace std::chrono_literals;

// Collects what the server's callback hands over; the mutex guards records between the callback
// and Get, and Get returns a copy for the test to read.
struct Received {
    std::mutex lock;
    std::vector<HandOverRecord> records;
    std::vector<HandOverRecord> Get() {
        std::lock_guard guard(lock);
        return records;
    }
    // The server's callback: keeps every record, in order.
    std::function<void(const HandOverRecord&)> Keep() {
        // The lambda captures this, so Received must outlive the server; each test declares
        // received before server, so the server is destroyed first.
        return [this](const HandOverRecord& r) {
            std::lock_guard guard(lock);
            records.push_back(r);
        };
    }
};

TEST(SingleInstanceTest, RecordsArriveInOrderWithKinds) {
    TempFolder folder;
    Received received;
    auto server = SingleInstanceServer::Listen(folder / "sock", received.Keep());
    ASSERT_TRUE(server);
    EXPECT_TRUE(InstanceIsRunning(folder / "sock"));
    // A second Listen on a path that a live server holds fails; the null callback is never
    // reached.
    EXPECT_FALSE(SingleInstanceServer::Listen(folder / "sock", nullptr)) << "a live instance";

    // Paths with a space, a non-ASCII letter and neither. The first arrives as kind 1 and each
    // later one as kind 2. The records are read right after the call returns, with no wait, so
    // delivery includes the callback having run.
    EXPECT_EQ(HandOverToRunningInstance(folder / "sock", {"/a b.mp3", "/é.wav", "/c"}),
              HandOverResult::kDelivered);
    auto records = received.Get();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].kind, 1u);
    EXPECT_EQ(records[0].path, "/a b.mp3");
    EXPECT_EQ(records[1].kind, 2u);
    EXPECT_EQ(records[1].path, "/é.wav");
    EXPECT_EQ(records[2].kind, 2u);

    // A show request is a record of kShowWindowKind with an empty path.
    EXPECT_EQ(AskRunningInstanceToShow(folder / "sock"), HandOverResult::kDelivered);
    records = received.Get();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[3].kind, kShowWindowKind);
    EXPECT_EQ(records[3].path, "");

    // Destroying the server removes its socket file; a hand-over then finds no instance.
    server.reset();
    EXPECT_FALSE(fs::exists(folder / "sock"));
    EXPECT_EQ(HandOverToRunningInstance(folder / "sock", {"/x"}), HandOverResult::kNoInstance);
}

TEST(SingleInstanceTest, GarbageFromAClientIsDroppedAndTheServerGoesOn) {
    TempFolder folder;
    Received received;
    auto server = SingleInstanceServer::Listen(folder / "sock", received.Keep());
    ASSERT_TRUE(server);
    {
        // A raw client writes HTTP-like text that is not a record; sizeof junk counts the trailing
        // NUL too.
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, (folder / "sock").c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        const char junk[] = "GET / HTTP/1.0\r\n\r\n";
        ASSERT_GT(write(fd, junk, sizeof junk), 0);
        close(fd);
    }
    // The bad connection must neither block nor shift the next one: only the real record arrives.
    EXPECT_EQ(HandOverToRunningInstance(folder / "sock", {"/ok"}), HandOverResult::kDelivered);
    auto records = received.Get();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].path, "/ok");
}

// Returns -1 when connect fails, closing the socket first.
int ConnectTo(const fs::path& socket_path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A peer that trickles a byte every few seconds, and a handful of idle connections, delay no
// other sender: a real hand-over is taken at once.
TEST(SingleInstanceTest, SlowAndIdlePeersHoldUpNoOtherSender) {
    TempFolder folder;
    Received received;
    auto server = SingleInstanceServer::Listen(folder / "sock", received.Keep());
    ASSERT_TRUE(server);
    std::vector<int> idle;
    // Six connections that never send anything.
    for (int i = 0; i < 6; ++i) idle.push_back(ConnectTo(folder / "sock"));
    std::atomic<bool> stop{false};
    // Writes one byte of a valid record every 4 seconds (40 waits of 100 ms), checking stop at
    // each wait so join returns within about 100 ms.
    std::thread trickle([&] {
        const int fd = ConnectTo(folder / "sock");
        const std::string record = EncodeHandOverRecord(1, "/slow.mp3");
        for (size_t i = 0; i < record.size() && !stop.load(); ++i) {
            [[maybe_unused]] ssize_t n = write(fd, &record[i], 1);
            for (int wait = 0; wait < 40 && !stop.load(); ++wait)
                std::this_thread::sleep_for(100ms);
        }
        close(fd);
    });
    // Gives the trickling peer time to send its first byte before the real hand-over.
    std::this_thread::sleep_for(200ms);
    // The 2-second limit is shorter than one gap of the trickle, so the hand-over succeeds only if
    // the slow peer is not waited on.
    EXPECT_EQ(HandOverToRunningInstance(folder / "sock", {"/now.mp3"}, 2000ms),
              HandOverResult::kDelivered);
    stop.store(true);
    trickle.join();
    for (int fd : idle) close(fd);
    auto records = received.Get();
    // The trickled record never completes, as its sender closes early.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].path, "/now.mp3");
}

// The receiver has a folder of its own: the sender makes relative paths absolute.
TEST(SingleInstanceTest, RelativePathsAreSentAbsolute) {
    TempFolder folder;
    Received received;
    auto server = SingleInstanceServer::Listen(folder / "sock", received.Keep());
    ASSERT_TRUE(server);
    EXPECT_EQ(HandOverToRunningInstance(folder / "sock", {"m/long9.opus"}),
              HandOverResult::kDelivered);
    ASSERT_EQ(received.Get().size(), 1u);
    // Expected against the test process's own working folder, which this test never changes.
    EXPECT_EQ(received.Get()[0].path, (fs::current_path() / "m/long9.opus").string());
}

TEST(SingleInstanceTest, StaleSocketOfACrashedInstanceIsReplaced) {
    TempFolder folder;
    {
        // A socket file nobody listens on any more, as a crash leaves it.
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, (folder / "sock").c_str());
        // bind without listen creates the socket file; closing leaves it on disk with nothing
        // accepting.
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    ASSERT_TRUE(fs::exists(folder / "sock"));
    // The file exists, yet no instance is found, and Listen can take the path over.
    EXPECT_FALSE(InstanceIsRunning(folder / "sock"));
    auto server = SingleInstanceServer::Listen(folder / "sock", nullptr);
    EXPECT_TRUE(server);
}

// Another user's listener must not receive our files, and another user's client must not
// reach us. Needs root to become another user.
TEST(SingleInstanceTest, OtherUsersAreRefusedBothWays) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempFolder folder;
    // Opened to all so the child running as uid 65534 can create its socket here.
    fs::permissions(folder.path(), fs::perms::all);

    // Their listener.
    pid_t child = fork();
    if (child == 0) {
        // The group is set before the user, since setgid would fail once root is dropped. Exit
        // code 2 means the identity change failed, 3 that Listen failed.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        auto server = SingleInstanceServer::Listen(folder / "theirs", nullptr);
        if (!server) _exit(3);
        // Opening the socket to all means file permissions do not cause the refusal that follows.
        chmod((folder / "theirs").c_str(), 0777);
        // Holds the listener up to 5 seconds; the parent kills it sooner.
        sleep(5);
        _exit(0);
    }
    // Polls up to 200 times 10 ms, two seconds, for the other user's listener.
    for (int i = 0; i < 200 && !InstanceIsRunning(folder / "theirs"); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(HandOverToRunningInstance(folder / "theirs", {"/secret.mp3"}),
              HandOverResult::kRefused);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    // Their client.
    Received received;
    auto server = SingleInstanceServer::Listen(folder / "ours", received.Keep());
    ASSERT_TRUE(server);
    // Opened so the other user's client can connect; the server must still drop what it sends.
    chmod((folder / "ours").c_str(), 0777);
    child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        auto result = HandOverToRunningInstance(folder / "ours", {"/forged.mp3"}, 1000ms);
        // The exit code is inverted: 0 means nothing was delivered, the outcome wanted; 1 means it
        // was.
        _exit(result == HandOverResult::kDelivered ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Nothing from the other user reached the callback.
    EXPECT_TRUE(received.Get().empty());
}

// --- Real processes ---

TEST_F(PlayerProcessTest, SecondLaunchHandsItsFilesToTheFirstAndLeaves) {
    // With no files, the first launch only starts and listens.
    Process first({program_.string(), "--echo-speech"}, env_, home_ / "first.out");
    ASSERT_TRUE(WaitFor([&] { return InstanceIsRunning(Socket()); }))
        << ReadFile(home_ / "first.out");

    // The three entries handed over are the three wav files; the unknown option and the URL are
    // not among them.
    Process second(
        {program_.string(), (media_ / "1.wav").string(), "--unknown-option",
         (media_ / "2.wav").string(), "https://example.com/x.mp3", (media_ / "3.wav").string()},
        env_, home_ / "second.out");
    EXPECT_EQ(second.Wait(), 0) << ReadFile(home_ / "second.out");
    EXPECT_TRUE(WaitFor([&] {
        return Log().find("[HANDOVER] Playing item 0 of 3 handed-over entries") !=
               std::string::npos;
    })) << Log();

    // Without files a second launch brings the running window forward and leaves.
    Process third({program_.string()}, env_, home_ / "third.out");
    EXPECT_EQ(third.Wait(), 0);
    // The launch without files has exited while the first keeps running.
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(WaitFor([&] {
        return Log().find("[HANDOVER] A launch without files: bringing the window forward") !=
               std::string::npos;
    })) << Log();

    // SIGTERM ends the first through the normal exit sequence.
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0) << ReadFile(home_ / "first.out");
    EXPECT_TRUE(fs::exists(program_dir_ / "Lumenplayer.ini")) << "settings saved at exit";
    EXPECT_NE(Log().find("[EXIT] Lumenplayer logger stopped"), std::string::npos);
    // The normal exit removes the socket file.
    EXPECT_FALSE(fs::exists(Socket()));
}

TEST_F(PlayerProcessTest, MultipleInstancesWhenAllowedButFilesStillGoToTheFirst) {
    WriteFile(program_dir_ / "Lumenplayer.ini", "[Playback]\nAllowMultipleInstances=1\n");
    Process first({program_.string()}, env_, home_ / "first.out");
    ASSERT_TRUE(WaitFor([&] { return InstanceIsRunning(Socket()); }));

    Process another({program_.string()}, env_, home_ / "another.out");
    // Still running after 1.5 seconds, Wait returns -1: a new instance started.
    EXPECT_EQ(another.Wait(1500ms), -1) << "a launch without files starts a new instance";
    another.Signal(SIGTERM);
    EXPECT_EQ(another.Wait(), 0);

    // Even with multiple instances allowed, a launch with files hands them over and exits.
    Process with_file({program_.string(), (media_ / "2.wav").string()}, env_,
                      home_ / "with_file.out");
    EXPECT_EQ(with_file.Wait(), 0);
    EXPECT_TRUE(WaitFor([&] {
        return Log().find("Playing item 0 of 1 handed-over entries") != std::string::npos;
    }));
    // SIGINT also ends the first with code 0.
    first.Signal(SIGINT);
    EXPECT_EQ(first.Wait(), 0);
}

// A launch whose files the running instance does not take (it stopped answering) says so.
TEST_F(PlayerProcessTest, ALostHandOverIsReported) {
    // Something listens on the socket but never acknowledges.
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    // Binds and listens but never accepts or answers; the backlog of 8 holds the second launch's
    // connection.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, Socket().c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    Process second({program_.string(), (media_ / "1.wav").string()}, env_, home_ / "second.out");
    // Up to 30 seconds for the sender to give up and report the file with "Connection timed out."
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::string out = ReadFile(home_ / "second.out");
            return out.find("Cannot play file:") != std::string::npos &&
                   out.find("1.wav") != std::string::npos &&
                   out.find("Connection timed out.") != std::string::npos;
        },
        30s))
        << ReadFile(home_ / "second.out");
    close(listener);
}

// A relative path given to a later launch in another folder reaches the running instance as
// the file it names there.
TEST_F(PlayerProcessTest, RelativePathsAreHandedOverAbsolute) {
    Process first({program_.string()}, env_, home_ / "first.out");
    ASSERT_TRUE(WaitFor([&] { return InstanceIsRunning(Socket()); }));
    // Run with media_ as working folder, so "2.wav" names a file there.
    Process second({program_.string(), "2.wav"}, env_, home_ / "second.out", media_.path());
    EXPECT_EQ(second.Wait(), 0) << ReadFile(home_ / "second.out");
    EXPECT_TRUE(WaitFor([&] {
        return Log().find("Playing item 0 of 1 handed-over entries") != std::string::npos;
    })) << Log();
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(), 0);
}

// A file that fails at start-up leaves its error box open; a signal then still ends the
// program (it used to run the exit sequence and then wait for ever, holding the socket).
TEST_F(PlayerProcessTest, ASignalWhileTheStartUpErrorBoxIsOpenEndsTheProgram) {
    // 4096 bytes of 'x' under an .mp3 name, which do not decode.
    WriteFile(media_ / "broken.mp3", std::string(4096, 'x'));
    Process player({program_.string(), (media_ / "broken.mp3").string()}, env_,
                   home_ / "player.out");
    ASSERT_TRUE(WaitFor([&] { return InstanceIsRunning(Socket()); }));
    std::this_thread::sleep_for(1500ms);  // the box is up by now
    ASSERT_TRUE(player.Running());
    player.Signal(SIGTERM);
    // The 10-second limit keeps the test from hanging if the program does not end.
    EXPECT_EQ(player.Wait(10s), 0) << ReadFile(home_ / "player.out");
    EXPECT_FALSE(fs::exists(Socket()));
    EXPECT_TRUE(fs::exists(program_dir_ / "Lumenplayer.ini")) << "settings saved";
}

// A 384 kHz file plays (the time-stretch library used to abort the program on it) and the
// settings are saved at the end.
TEST_F(PlayerProcessTest, AFileAboveTheTempoEnginesRatePlays) {
    // A 2-second, 384 kHz, 2-channel sine.
    lumen::testing::WriteSineWav(media_ / "hi.wav", 2.0, 384000, 2);
    Process player({program_.string(), "--echo-speech", (media_ / "hi.wav").string()}, env_,
                   home_ / "player.out");
    ASSERT_TRUE(WaitFor([&] { return InstanceIsRunning(Socket()); }));
    std::this_thread::sleep_for(1000ms);
    ASSERT_TRUE(player.Running()) << ReadFile(home_ / "player.out");
    player.Signal(SIGTERM);
    EXPECT_EQ(player.Wait(), 0) << ReadFile(home_ / "player.out");
    EXPECT_TRUE(fs::exists(program_dir_ / "Lumenplayer.ini"));
    // No "Cannot play" message: the file was accepted.
    EXPECT_EQ(ReadFile(home_ / "player.out").find("Cannot play"), std::string::npos);
}

}  // namespace
}  // namespace lumen::platform
