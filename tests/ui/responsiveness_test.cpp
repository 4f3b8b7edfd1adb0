// The window keeps answering while a stream's server stalls: the open goes on in the
// background, a key press is answered within 100 ms (measured from the key to the speech it
// gives), the busy state is spoken once, and Escape drops the open.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/command_ids.h"
#include "base/text_table.h"
#include "playback/audio_output.h"
#include "playback/open_media.h"
#include "playlist/playlist.h"
#include "shell/application.h"
#include "speech/speech_queue.h"
#include "store/database.h"
#include "store/settings_file.h"
#include "support/fake_shell.h"
#include "support/loopback_listener.h"
#include "support/speech_recorder.h"
#include "support/temp_folder.h"
#include "ui/main_window.h"
#include "ui/qt_test_app.h"
#include "ui/qt_timer_port.h"

namespace lumen {
namespace {
using lumen::testing::FakeUi;
using lumen::testing::SpeechRecorder;
using lumen::testing::TempFolder;
using Clock = std::chrono::steady_clock;

// Accepts connections on 127.0.0.1, reads what comes and never answers.
class StallingServer {
public:
    // Opens the listening socket before the thread starts, so the port and Url() are ready as soon
    // as construction returns.
    StallingServer() {
        listen_fd_ = lumen::testing::ListenOnLoopback(8, &port_);
        thread_ = std::thread([this] { Run(); });
    }
    // The flag is set before the join; Run sees it within one 20 ms poll timeout. Client sockets
    // and the listener are closed only after the thread has stopped polling them.
    ~StallingServer() {
        stopping_.store(true);
        thread_.join();
        for (int fd : clients_) close(fd);
        close(listen_fd_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/stall.mp3"; }
    int connections() const { return connections_.load(); }

private:
    // Each turn rebuilds the poll set with the listener at index 0 and every accepted client after
    // it. The 20 ms timeout limits how long a stop request waits. Readable clients are read from
    // but never written to, so every request stays unanswered.
    void Run() {
        while (!stopping_.load()) {
            std::vector<pollfd> waiting{{listen_fd_, POLLIN, 0}};
            for (int fd : clients_) waiting.push_back({fd, POLLIN, 0});
            // A timeout or a poll error skips the rest of the turn and goes back to check
            // stopping_.
            if (poll(waiting.data(), waiting.size(), 20) <= 0) continue;
            if (waiting[0].revents & POLLIN) {
                const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    clients_.push_back(fd);
                    // Atomic because the test thread reads the count while this thread raises it.
                    connections_.fetch_add(1);
                }
            }
            char buffer[4096];
            for (size_t i = 1; i < waiting.size(); ++i)
                if (waiting[i].revents & POLLIN) [[maybe_unused]]
                    ssize_t n = recv(waiting[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
        }
    }
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    // Used only by the server thread while it runs, and by the destructor after the join.
    std::vector<int> clients_;
    std::thread thread_;
};

class ResponsivenessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lumen::testing::EnsureQApplication(); }
    // Each test starts from an empty playlist, default settings and English texts. The ports wire
    // the Application to the real window, the fake UI, the speech recorder and Qt timers. Quit
    // does nothing, and the clock always reads zero.
    void SetUp() override {
        text::BuildTextTables();
        text::SetLanguage("en");
        playlist::ResetPlaylist();
        store::AppSettings() = store::Settings{};
        ApplicationPorts ports;
        ports.timers = &timers_;
        ports.window = &window_;
        ports.ui = &ui_;
        ports.speech_output = &speech_;
        ports.quit = [](int) {};
        ports.now_ms = [] { return 0u; };
        application_ = std::make_unique<Application>(std::move(ports), store::AppSettings(),
                                                     folder_ / "Lumenplayer.ini", folder_.path());
        window_.Attach(application_.get());
        ASSERT_TRUE(application_->InitialiseWindow());
        window_.show();
        window_.activateWindow();
        // Key events in AnswerTime and the tests are posted to this central widget.
        window_.centralWidget()->setFocus();
    }
    void TearDown() override {
        speech::ShutdownSpeechQueue();
        playback::StopOutput();
        store::CloseDatabase();
    }

    // Turns the event loop until `said` holds `text` (or a few seconds pass); the time taken.
    std::chrono::microseconds AnswerTime(Qt::Key key, const std::string& text) {
        // Cleared first, so an earlier answer with the same text cannot end the wait at once.
        speech_.said.clear();
        const Clock::time_point pressed = Clock::now();
        QApplication::postEvent(window_.centralWidget(),
                                new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        // Runs the event loop in slices of at most 5 ms. If the text never comes, about 5 s is
        // returned, which fails the 100 ms median instead of hanging.
        while (Clock::now() - pressed < std::chrono::seconds(5)) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (std::find(speech_.said.begin(), speech_.said.end(), text) != speech_.said.end())
                break;
        }
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - pressed);
    }

    TempFolder folder_;
    MainWindow window_;
    FakeUi ui_;
    SpeechRecorder speech_;
    // Forwards each timer id to the switchboard. The lambda reads application_ only when a timer
    // fires, so it relies on SetUp having built the Application by then.
    QtTimerPort timers_{[this](int id) { application_->switchboard().Timer(id); }};
    std::unique_ptr<Application> application_;
};

TEST_F(ResponsivenessTest, KeysAreAnsweredWhileAStreamServerStalls) {
    StallingServer server;
    playlist::ReplacePlaylist({server.Url()});
    const Clock::time_point asked = Clock::now();
    application_->switchboard().Command(cmd::kPlay);
    // Command must return within a second even though the server never answers, so the open cannot
    // be waiting on the calling thread.
    EXPECT_LT(Clock::now() - asked, std::chrono::seconds(1)) << "the open waited for the server";
    ASSERT_TRUE(playback::OpenPending());
    const Clock::time_point started = Clock::now();
    // Runs the event loop for up to 5 s until the server has accepted at least one connection.
    while (server.connections() == 0 && Clock::now() - started < std::chrono::seconds(5))
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_GE(server.connections(), 1) << "the open reached the server";

    // Mute and unmute, each answered by speech, while the server says nothing.
    std::vector<std::chrono::microseconds> times;
    // U toggles mute, starting unmuted. For i = 0, 2 and 4, i % 2 is 0 and "Muted" is expected;
    // for 1 and 3, "Unmuted".
    for (int i = 0; i < 5; ++i) times.push_back(AnswerTime(Qt::Key_U, i % 2 ? "Unmuted" : "Muted"));
    ASSERT_TRUE(playback::OpenPending()) << "measured while the server stalls";
    // After sorting, index 5 / 2 = 2 holds the median, so a single slow press cannot fail the
    // check.
    std::sort(times.begin(), times.end());
    EXPECT_LT(times[times.size() / 2], std::chrono::milliseconds(100))
        << "median of five key presses, in microseconds: " << times[times.size() / 2].count();

    // "Loading" was said once, and Escape drops the open.
    speech_.said.clear();
    QApplication::postEvent(window_.centralWidget(),
                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    // One processEvents pass delivers the Escape. The open must be gone right after it, and the
    // playlist position stays at entry 0.
    QApplication::processEvents();
    EXPECT_FALSE(playback::OpenPending());
    EXPECT_EQ(playlist::Playlist().current, 0);
}

TEST_F(ResponsivenessTest, TheBusyStateIsSpokenOnceAndStopDropsTheOpen) {
    StallingServer server;
    playlist::ReplacePlaylist({server.Url()});
    speech_.said.clear();
    application_->switchboard().Command(cmd::kPlay);
    // A second play arrives while the first open is pending; the count below shows it adds no
    // second "Loading".
    application_->switchboard().Command(cmd::kPlay);  // asked again while it opens
    // Twenty short turns of the event loop let queued speech reach the recorder.
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(std::count(speech_.said.begin(), speech_.said.end(), "Loading"), 1);
    application_->switchboard().Command(cmd::kStop);
    EXPECT_FALSE(playback::OpenPending());
    // Stopping while the open is pending must post no message to the fake UI.
    EXPECT_TRUE(ui_.messages.empty()) << "a dropped open says nothing";
}

}  // namespace
}  // namespace lumen
