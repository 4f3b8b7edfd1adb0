// The whole updater against a release server of the test's own on 127.0.0.1: the check, the
// question, the download behind the progress window, the verification against the release's
// checksum list, and the install by the script into a temporary program folder whose name
// needs every kind of quoting. The "running program" is a stand-in process that the close
// request ends; the installed release is a stand-in program that says it was started.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "base/command_ids.h"
#include "base/text_table.h"
#include "net/checksums.h"
#include "net/web_test_env.h"
#include "shell/switchboard.h"
#include "shell/updater_routes.h"
#include "speech/speech_queue.h"
#include "support/fake_shell.h"
#include "support/process.h"
#include "support/speech_recorder.h"
#include "support/temp_folder.h"
#include "updater/updater.h"

namespace lumen::updater {
namespace {

namespace fs = std::filesystem;
using net::Sha256OfFile;
using testing::HttpReply;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Only a PATH, enough for tar and sleep.
const std::vector<std::string> kEnv = {"PATH=/usr/bin:/bin"};
// The fake server answers the release list on this path, and release_address points the updater at
// it.
constexpr const char* kReleasesPath = "/repos/kestrelworkshops/Lumenplayer/releases";
// The Linux asset's name; a checksum line must name it to verify the archive.
constexpr const char* kArchiveName = "Lumenplayer-1.26-linux-x86_64.tar.gz";

// Messages the workers post, taken by the test thread. A progress message holds its download
// until the test has handled it, so every block's progress reaches the window in turn.
class Mailbox {
public:
    // Queues the message and wakes Next. A progress message then blocks its worker until Handled
    // has counted that many progress messages, or until Close. Tickets 1, 2, 3 are matched against
    // progress_handled_, so the download runs at most one block ahead of the window.
    void Post(int message, std::any payload) {
        std::unique_lock lock(mutex_);
        queue_.push_back(PostedMessage{message, 0, 0, std::move(payload)});
        changed_.notify_all();
        if (message != msg::kUpdateProgress) return;
        const int ticket = ++progress_posted_;
        // `closed_` releases a worker blocked here, so TearDown can destroy the updater without
        // hanging.
        changed_.wait(lock, [&] { return progress_handled_ >= ticket || closed_; });
    }
    // The next message; nullopt when none comes within a minute (a hang guard, not a timing).
    std::optional<PostedMessage> Next() {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(60), [&] { return !queue_.empty(); }))
            return std::nullopt;
        PostedMessage message = std::move(queue_.front());
        queue_.pop_front();
        return message;
    }
    // Only progress messages are counted, because only their posters wait.
    void Handled(int message) {
        std::lock_guard lock(mutex_);
        if (message == msg::kUpdateProgress) ++progress_handled_;
        changed_.notify_all();
    }
    bool Empty() {
        std::lock_guard lock(mutex_);
        return queue_.empty();
    }
    // Used at TearDown, before the updater is destroyed.
    void Close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<PostedMessage> queue_;
    int progress_posted_ = 0;
    int progress_handled_ = 0;
    bool closed_ = false;
};

// Records each question and progress update instead of showing windows. `answer` is the reply to
// the install question. `cancel_at_once` calls the cancel callback before the window is even
// returned. `open_windows` counts live Window objects, so 0 means the updater has dropped its
// handle.
class RecordingDialogs : public UpdaterDialogs {
public:
    class Window : public ProgressWindow {
    public:
        explicit Window(RecordingDialogs& owner) : owner_(owner) { owner_.open_windows++; }
        ~Window() override { owner_.open_windows--; }
        void ShowProgress(int percent, const std::string& status) override {
            owner_.percents.push_back(percent);
            owner_.statuses.push_back(status);
        }

    private:
        RecordingDialogs& owner_;
    };

    bool AskToInstall(const std::string& title, const std::string& text) override {
        questions.push_back(title + ": " + text);
        return answer;
    }
    std::unique_ptr<ProgressWindow> OpenProgressWindow(std::function<void()> cancel) override {
        ++opened;
        // Cancels before the updater holds the window, the earliest cancel possible.
        if (cancel_at_once) cancel();
        return std::make_unique<Window>(*this);
    }

    bool answer = true;
    bool cancel_at_once = false;
    int opened = 0;
    int open_windows = 0;
    std::vector<std::string> questions;
    std::vector<int> percents;
    std::vector<std::string> statuses;
};

struct Release {
    std::string archive;        // the bytes served for the Linux archive
    std::string checksum_list;  // empty: no checksum list in the release
    std::string version = "1.26";
};

class UpdaterFlowTest : public ::testing::Test {
protected:
    // The program folder's name needs every kind of shell quoting. It holds an old executable, a
    // readme that the release replaces, and a settings file that must survive the install.
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        // The wake callback does nothing; the test drains the queue itself after each message.
        speech::InitSpeechQueue([] {}, &speech_output);

        program = temp / "Program 'single' \"double\" $HOME `id` ;&| é";
        fs::create_directories(program / "docs");
        WriteFile(program / exe, "#!/bin/sh\necho old release\n");
        fs::permissions(program / exe, fs::perms::owner_all);
        WriteFile(program / "docs" / "readme.txt", "old readme");
        WriteFile(program / "Lumenplayer.ini", "[Playback]\nVolume=0.5\n");
        downloads = temp / "tmp";
        fs::create_directories(downloads);
        good_archive = MakeArchive();
    }
    void TearDown() override {
        // Close first frees any worker blocked in Post. Then destroying the updater can finish,
        // before the speech queue it may speak to shuts down.
        mailbox.Close();
        updater.reset();
        speech::ShutdownSpeechQueue();
    }

    // A release whose top folder holds the new stand-in program, large enough for many blocks.
    std::string MakeArchive() {
        const fs::path stage = temp / "stage" / "Lumenplayer-1.26";
        WriteFile(stage / exe,
                  "#!/bin/sh\nprintf 'new release\\n' > \"$(dirname \"$0\")/restarted.txt\"\n");
        fs::permissions(stage / exe, fs::perms::owner_all);
        WriteFile(stage / "docs" / "readme.txt", "new readme");
        std::string noise;
        unsigned value = 12345;
        // 1 << 20 is 1,048,576 bytes, the size checked after install. A fixed seed makes every run
        // build the same archive.
        for (int i = 0; i < 1 << 20; ++i) {
            // Each step of the linear congruential rule gives a new value, and its top byte
            // becomes the next byte of data.
            value = value * 1103515245u + 12345u;
            noise += static_cast<char>(value >> 24);
        }
        WriteFile(stage / "lib" / "data.bin", noise);
        const fs::path archive = temp / "release.tar.gz";
        testing::Process pack({"/bin/tar", "-czf", archive.string(), "-C",
                               (temp / "stage").string(), "Lumenplayer-1.26"},
                              kEnv, temp / "pack.log");
        EXPECT_EQ(pack.Wait(), 0) << ReadFile(temp / "pack.log");
        return ReadFile(archive);
    }

    // A line in the checksum file format: hex digest, two spaces, the file name, newline.
    std::string ChecksumLine(const std::string& bytes, const std::string& name) {
        WriteFile(temp / "digest-input", bytes);
        return Sha256OfFile(temp / "digest-input") + "  " + name + "\n";
    }

    // A Windows zip and a setup program sit beside the Linux archive, so the choice must pick
    // Linux. The checksum list is named among the assets only when it is non-empty, but its path
    // is served either way.
    void Serve(const Release& release) {
        std::string assets =
            "{\"name\": \"Lumenplayer-1.26-windows.zip\", \"browser_download_url\": "
            "\"https://release.test/download/windows.zip\"}, "
            "{\"name\": \"Lumenplayer-Setup-1.26.exe\", \"browser_download_url\": "
            "\"https://release.test/download/setup.exe\"}, "
            "{\"name\": \"" +
            std::string(kArchiveName) +
            "\", \"browser_download_url\": \"https://release.test/download/linux.tar.gz\"}";
        if (!release.checksum_list.empty())
            assets +=
                ", {\"name\": \"SHA256SUMS\", \"browser_download_url\": "
                "\"https://release.test/download/SHA256SUMS\"}";
        env.https.Serve(
            kReleasesPath,
            HttpReply::Text("[{\"tag_name\": \"v" + release.version +
                                "\", \"body\": \"Fixes.\", \"assets\": [" + assets + "]}]",
                            "application/json"));
        // Release files are served from another host, as code hosts do.
        env.https.Serve("/download/linux.tar.gz",
                        HttpReply::Redirect(302, "https://cdn.test/objects/linux.tar.gz"));
        // ArchiveRequested looks for this path, the redirect's final hop.
        env.https.Serve("/objects/linux.tar.gz",
                        HttpReply::Text(release.archive, "application/gzip"));
        env.https.Serve("/download/SHA256SUMS", HttpReply::Text(release.checksum_list));
    }

    // `installed` drops an installed.txt marker into the program folder. The pid is that of the
    // sleeping process, and a zero delay lets a start-up check run at once. close_program ends
    // that process and waits for it. check_on_startup reads the member on each call, so a test can
    // change it between calls.
    void StartUpdater(bool installed = false) {
        if (installed) WriteFile(program / "installed.txt", "");
        UpdaterSetup setup;
        setup.own = {"1.25", "a50006c"};
        setup.program_folder = program;
        setup.executable_name = exe;
        setup.temp_folder = downloads;
        setup.program_pid = running.Pid();
        setup.startup_delay_ms = 0;
        UpdaterPorts ports;
        ports.ui = &ui;
        ports.dialogs = &dialogs;
        ports.post = [this](int message, std::any payload) {
            mailbox.Post(message, std::move(payload));
        };
        ports.close_program = [this] {
            ++close_requests;
            running.Signal(SIGTERM);
            running.Wait();
        };
        ports.check_on_startup = [this] { return check_on_startup; };
        ports.release_address = [] { return std::string("https://release.test") + kReleasesPath; };
        updater = std::make_unique<Updater>(std::move(setup), std::move(ports));
        // Connects the switchboard's commands and messages to this updater.
        RegisterUpdaterRoutes(switchboard, *updater);
    }

    // Handles what the workers post until `last` has been handled.
    void HandleUntil(int last) {
        while (auto message = mailbox.Next()) {
            const int number = message->message;
            // Dispatched on the test thread, which plays the part of the UI thread.
            switchboard.Message(std::move(*message));
            speech::DrainSpeechQueue();  // each message's announcement on its own
            // Marks the message handled, which frees a worker waiting on a progress post.
            mailbox.Handled(number);
            if (number == last) return;
        }
        // Next gave up after a minute with no message.
        ADD_FAILURE() << "message " << last << " never came";
    }

    std::vector<std::string> Said() { return speech_output.said; }
    bool ArchiveRequested() {
        for (const auto& request : env.https.Requests())
            if (request.path == "/objects/linux.tar.gz") return true;
        return false;
    }
    // The old executable and readme are intact, no script or unpack folder is left, the download
    // folder is empty, and the program was never asked to close.
    void ExpectProgramUnchanged() {
        EXPECT_EQ(ReadFile(program / exe), "#!/bin/sh\necho old release\n");
        EXPECT_EQ(ReadFile(program / "docs" / "readme.txt"), "old readme");
        EXPECT_FALSE(fs::exists(program / "update.sh"));
        EXPECT_FALSE(fs::exists(program / "update_temp"));
        EXPECT_TRUE(fs::is_empty(downloads)) << "nothing of the download is left";
        EXPECT_EQ(close_requests, 0);
    }

    testing::WebTestEnv env;
    TempFolder temp;
    const std::string exe = "lumen player's";
    fs::path program;
    fs::path downloads;
    std::string good_archive;
    // A long sleep whose pid the updater and its script wait on; close_program ends it.
    testing::Process running{{"/bin/sleep", "600"}, kEnv, "/dev/null"};
    testing::FakeUi ui;
    testing::SpeechRecorder speech_output;
    RecordingDialogs dialogs;
    Mailbox mailbox;
    Switchboard switchboard;
    bool check_on_startup = true;
    int close_requests = 0;
    std::unique_ptr<Updater> updater;
};

TEST_F(UpdaterFlowTest, AVerifiedReleaseIsInstalledAndTheProgramStartedAgain) {
    Serve({good_archive, ChecksumLine(good_archive, kArchiveName)});
    StartUpdater();
    // Command returns whether the command was handled.
    ASSERT_TRUE(switchboard.Command(cmd::kCheckUpdates));
    // Runs the whole chain on the test thread: check, question, download with progress,
    // verification and the install message.
    HandleUntil(msg::kUpdateInstall);

    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0],
              "Update Available: A new version of Lumenplayer is available!\n\n"
              "Current version: 1.25 (a50006c)\nLatest version: 1.26\n\n"
              "Do you want to download and install the update?");
    EXPECT_EQ(dialogs.opened, 1);
    EXPECT_EQ(dialogs.open_windows, 0) << "the window closes when the download ends";
    ASSERT_FALSE(dialogs.percents.empty());
    EXPECT_EQ(dialogs.percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(dialogs.percents.begin(), dialogs.percents.end()));
    EXPECT_GE(dialogs.percents.size(), 8u) << "progress arrives block by block";
    EXPECT_EQ(dialogs.statuses.back().substr(0, 13), "Downloading: ");
    EXPECT_NE(dialogs.statuses.back().find("(100%)"), std::string::npos);
    // No error or notice was shown.
    EXPECT_EQ(ui.messages, std::vector<std::string>{});

    // Spoken: the release, then each quarter of the download once.
    const std::vector<std::string> said = Said();
    ASSERT_EQ(said.size(), 4u) << ::testing::PrintToString(said);
    EXPECT_EQ(said[0], "Update available. 1.26");
    // Each spoken line ends in a percent in brackets. For example, (57%) gives 57 / 25 = 2, the
    // second quarter. 100% is not among the four lines.
    for (int quarter = 1; quarter <= 3; ++quarter) {
        const std::string& line = said[static_cast<std::size_t>(quarter)];
        const std::size_t open = line.rfind('(');
        const int percent = std::stoi(line.substr(open + 1));
        EXPECT_EQ(percent / 25, quarter) << line;
    }

    // The program was asked to close; the script waited for it, installed and restarted.
    EXPECT_EQ(close_requests, 1);
    ASSERT_TRUE(testing::WaitFor([&] { return fs::exists(program / "restarted.txt"); },
                                 std::chrono::seconds(60)));
    EXPECT_EQ(ReadFile(program / "restarted.txt"), "new release\n");
    EXPECT_EQ(ReadFile(program / "docs" / "readme.txt"), "new readme");
    EXPECT_EQ(fs::file_size(program / "lib" / "data.bin"), 1u << 20);
    // The settings file is not in the archive and stays as it was.
    EXPECT_EQ(ReadFile(program / "Lumenplayer.ini"), "[Playback]\nVolume=0.5\n");
    EXPECT_TRUE(testing::WaitFor([&] { return !fs::exists(program / "update.sh"); }));
    EXPECT_FALSE(fs::exists(program / "update_temp"));
    EXPECT_TRUE(fs::is_empty(downloads)) << "the script removed the download";
    EXPECT_TRUE(ArchiveRequested());
}

TEST_F(UpdaterFlowTest, AReleaseThatCannotBeVerifiedIsRefusedAndNothingIsReplaced) {
    std::string tampered = good_archive;
    // Flipping the low bit of the middle byte changes the digest but not the size.
    tampered[tampered.size() / 2] ^= 0x01;
    // A valid line for another asset, so the list is well-formed but, on its own, does not name
    // the archive.
    const std::string other_line = ChecksumLine("other", "Lumenplayer-1.26-windows.zip");
    struct Case {
        const char* what;
        Release release;
        std::string message;
        bool downloaded;
    };
    // Only the tampered case fetches the archive. The other two refuse before downloading.
    const Case cases[] = {
        {"tampered archive",
         {tampered, other_line + ChecksumLine(good_archive, kArchiveName)},
         "Update Error: The update was not installed: the downloaded file does not match the "
         "SHA-256 checksum published with the release. The file was deleted.",
         true},
        {"no line for the archive",
         {good_archive, other_line},
         "Update Error: The update was not installed: the release's checksum list does not name "
         "the file to download, so it cannot be verified.",
         false},
        {"no checksum list",
         {good_archive, ""},
         "Update Error: The update was not installed: the release publishes no SHA-256 checksum "
         "list, so the download cannot be verified.",
         false},
    };
    // One updater serves all three cases in turn.
    StartUpdater();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(c.release);
        ui.messages.clear();
        // The count before this case, so only this case's requests are searched for the archive.
        const std::size_t requests = env.https.Requests().size();
        updater->StartUpdateCheck(false);
        HandleUntil(msg::kUpdateDownloadEnded);
        // Waits for the workers so a late post cannot arrive after the mailbox is checked.
        updater->WaitForWorkers();
        EXPECT_TRUE(mailbox.Empty()) << "no install follows";
        EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(dialogs.open_windows, 0);
        bool archive_requested = false;
        const auto all = env.https.Requests();
        for (std::size_t i = requests; i < all.size(); ++i)
            archive_requested |= all[i].path == "/objects/linux.tar.gz";
        EXPECT_EQ(archive_requested, c.downloaded);
        ExpectProgramUnchanged();
    }
}

// The cancel comes before the window is returned. The download still ends with DownloadEnded, with
// no error shown, no install and nothing left behind.
TEST_F(UpdaterFlowTest, CancelClosesTheWindowWithoutAnErrorOrAnInstall) {
    Serve({good_archive, ChecksumLine(good_archive, kArchiveName)});
    dialogs.cancel_at_once = true;
    StartUpdater();
    switchboard.Command(cmd::kCheckUpdates);
    HandleUntil(msg::kUpdateDownloadEnded);
    updater->WaitForWorkers();
    EXPECT_TRUE(mailbox.Empty());
    EXPECT_EQ(dialogs.opened, 1);
    EXPECT_EQ(dialogs.open_windows, 0);
    EXPECT_EQ(ui.messages, std::vector<std::string>{});
    EXPECT_FALSE(updater->Downloading());
    ExpectProgramUnchanged();
}

TEST_F(UpdaterFlowTest, AnswersThatNeedNoDownload) {
    StartUpdater();
    struct Case {
        const char* what;
        std::string answer;
        bool silent;
        std::vector<std::string> messages;
        std::vector<std::string> said;
    };
    // A silent check shows and says nothing, even for "no updates". A non-silent one speaks only
    // the "no updates" result, not the errors.
    const Case cases[] = {
        {"same version and no commit",
         "[{\"tag_name\": \"v1.25\", \"assets\": [{\"name\": "
         "\"a-linux.tar.gz\", \"browser_download_url\": \"u\"}]}]",
         false,
         {"Check for Updates: No updates available. You are running the latest version."},
         {"No updates available. You are running the latest version."}},
        {"same version, silent",
         "[{\"tag_name\": \"v1.25\", \"assets\": [{\"name\": "
         "\"a-linux.tar.gz\", \"browser_download_url\": \"u\"}]}]",
         true,
         {},
         {}},
        {"Windows only",
         "[{\"tag_name\": \"v1.26\", \"assets\": [{\"name\": "
         "\"a-windows.zip\", \"browser_download_url\": \"u\"}]}]",
         false,
         {"Check for Updates: No Linux download available for this release."},
         {}},
        {"Windows only, silent",
         "[{\"tag_name\": \"v1.26\", \"assets\": [{\"name\": "
         "\"a-windows.zip\", \"browser_download_url\": \"u\"}]}]",
         true,
         {},
         {}},
        {"no releases", "[]", false, {"Check for Updates: No releases found."}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.https.Serve(kReleasesPath, HttpReply::Text(c.answer));
        ui.messages.clear();
        speech_output.said.clear();
        updater->StartUpdateCheck(c.silent);
        HandleUntil(msg::kUpdateCheck);
        EXPECT_EQ(ui.messages, c.messages);
        EXPECT_EQ(Said(), c.said);
        EXPECT_EQ(dialogs.questions.size(), 0u);
    }
    // No answer at all.
    env.https.Serve(kReleasesPath, HttpReply{0, {}, "", HttpReply::Mode::kCloseWithoutAnswer});
    ui.messages.clear();
    updater->StartUpdateCheck(false);
    HandleUntil(msg::kUpdateCheck);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Check for Updates: Failed to connect to "
                                                    "GitHub. Please check your internet "
                                                    "connection."});
    ExpectProgramUnchanged();
}

TEST_F(UpdaterFlowTest, NoAnswersNoDownload) {
    Serve({good_archive, ChecksumLine(good_archive, kArchiveName)});
    // With "No" as the answer, no progress window opens and the archive is never requested.
    dialogs.answer = false;
    StartUpdater();
    updater->StartUpdateCheck(false);
    HandleUntil(msg::kUpdateCheck);
    updater->WaitForWorkers();
    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.opened, 0);
    EXPECT_TRUE(mailbox.Empty());
    EXPECT_FALSE(ArchiveRequested());
    ExpectProgramUnchanged();
}

TEST_F(UpdaterFlowTest, TheStartUpCheckIsSilentAndFollowsTheSetting) {
    Serve({good_archive, ChecksumLine(good_archive, kArchiveName)});
    dialogs.answer = false;
    // With the setting off, a start-up check makes no request and posts nothing.
    check_on_startup = false;
    StartUpdater();
    updater->StartStartupUpdateCheck();
    updater->WaitForWorkers();
    EXPECT_TRUE(mailbox.Empty());
    EXPECT_TRUE(env.https.Requests().empty());

    check_on_startup = true;
    updater->StartStartupUpdateCheck();
    HandleUntil(msg::kUpdateCheck);
    // The start-up check is silent, yet a found update is still put to the user; answer is false,
    // so no download follows.
    EXPECT_EQ(dialogs.questions.size(), 1u) << "an update found at start-up is offered";
    EXPECT_EQ(env.https.Requests().at(0).path, kReleasesPath);
}

TEST_F(UpdaterFlowTest, AStartUpCheckStillWaitingEndsAtExit) {
    Serve({good_archive, ChecksumLine(good_archive, kArchiveName)});
    UpdaterSetup setup;
    setup.own = {"1.25", "a50006c"};
    setup.program_folder = program;
    // An hour's delay means the check is still waiting when Shutdown and reset run. Neither may
    // post or make a request.
    setup.startup_delay_ms = 3600 * 1000;  // destroying the updater must not wait for it
    UpdaterPorts ports;
    ports.ui = &ui;
    ports.post = [this](int message, std::any payload) {
        mailbox.Post(message, std::move(payload));
    };
    ports.check_on_startup = [] { return true; };
    ports.release_address = [] { return std::string("https://release.test") + kReleasesPath; };
    auto waiting = std::make_unique<Updater>(std::move(setup), std::move(ports));
    waiting->StartStartupUpdateCheck();
    waiting->Shutdown();
    waiting.reset();
    EXPECT_TRUE(mailbox.Empty());
    EXPECT_TRUE(env.https.Requests().empty());
}

TEST_F(UpdaterFlowTest, AnInstalledCopyInAFolderItCannotChangeIsSentToItsPackage) {
    // The test needs a folder the process cannot write to, which root does not get.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write to any folder";
    Serve({good_archive, ChecksumLine(good_archive, kArchiveName)});
    StartUpdater(true);
    // Read and enter only, so the installed copy's folder cannot be changed.
    fs::permissions(program, fs::perms::owner_read | fs::perms::owner_exec);
    updater->StartUpdateCheck(false);
    HandleUntil(msg::kUpdateCheck);
    // Writable again right away, so the temporary folder can still be removed.
    fs::permissions(program, fs::perms::owner_all);
    EXPECT_EQ(dialogs.questions.size(), 0u);
    ASSERT_EQ(ui.messages.size(), 1u);
    // No question is asked; the single message points to the package instead.
    EXPECT_NE(ui.messages[0].find("installed by a package"), std::string::npos);
    EXPECT_FALSE(ArchiveRequested());
}

TEST_F(UpdaterFlowTest, AnInstalledCopyInAWritableFolderIsUpdatedTheSameWay) {
    Serve({good_archive, ChecksumLine(good_archive, kArchiveName)});
    StartUpdater(true);
    updater->StartUpdateCheck(false);
    HandleUntil(msg::kUpdateInstall);
    EXPECT_EQ(close_requests, 1);
    ASSERT_TRUE(testing::WaitFor([&] { return fs::exists(program / "restarted.txt"); },
                                 std::chrono::seconds(60)));
    // The installed.txt marker is not in the archive and stays in place.
    EXPECT_TRUE(fs::exists(program / "installed.txt"));
    EXPECT_TRUE(testing::WaitFor([&] { return !fs::exists(program / "update.sh"); }));
}

}  // namespace
}  // namespace lumen::updater
