#include "speech/speech_dispatcher_output.h"

#include <libspeechd.h>

#include <chrono>
#include <cstdlib>

namespace lumen::speech {

namespace {

using Clock = std::chrono::steady_clock;

// One connection to speech-dispatcher, opened on demand and dropped when it fails.
class Connection {
public:
    ~Connection() { Close(); }
    bool Open() {
        if (connection_ != nullptr) return true;
        char* error = nullptr;
        // With an explicit address (tests, custom setups) nothing is spawned on our behalf.
        const char* address = std::getenv("SPEECHD_ADDRESS");
        int autospawn = address == nullptr || address[0] == '\0';
        connection_ =
            spd_open2("lumenplayer", "main", nullptr, SPD_MODE_SINGLE, nullptr, autospawn, &error);
        std::free(error);
        return connection_ != nullptr;
    }
    void Close() {
        if (connection_ != nullptr) spd_close(connection_);
        connection_ = nullptr;
    }
    // CANCEL self: our own speech, said and queued.
    bool CancelOwn() { return Check(Open() && spd_cancel(connection_) == 0); }
    // CANCEL all: whatever any client (the screen reader included) is saying or has queued.
    bool CancelEveryone() { return Check(Open() && spd_cancel_all(connection_) == 0); }
    // At "text", which any "message" of the screen reader cuts short (see the header).
    bool Say(const std::string& text) {
        return Check(Open() && spd_say(connection_, SPD_TEXT, text.c_str()) >= 0);
    }

private:
    // A failed exchange leaves the connection in an unknown state: start afresh next time.
    bool Check(bool ok) {
        if (!ok) Close();
        return ok;
    }
    SPDConnection* connection_ = nullptr;
};

// A line holding only "." would end the message early in the protocol; speech needs no line
// breaks anyway.
std::string OneLine(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

}  // namespace

SpeechDispatcherOutput::SpeechDispatcherOutput(std::function<bool()> screen_reader_running,
                                               std::chrono::milliseconds recheck_interval)
    : screen_reader_running_(std::move(screen_reader_running)),
      recheck_interval_(recheck_interval),
      thread_([this] { Run(); }) {}

SpeechDispatcherOutput::~SpeechDispatcherOutput() {
    {
        std::lock_guard guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SpeechDispatcherOutput::Stop() {
    {
        std::lock_guard guard(lock_);
        // Whatever was not spoken yet is stale now.
        requests_.clear();
        requests_.push_back(Request{true, {}, true});
    }
    wake_.notify_all();
}

void SpeechDispatcherOutput::Say(const std::string& text, bool interrupt) {
    {
        std::lock_guard guard(lock_);
        requests_.push_back(Request{false, OneLine(text), interrupt});
    }
    wake_.notify_all();
}

void SpeechDispatcherOutput::WaitIdle() {
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return requests_.empty() && !busy_; });
}

void SpeechDispatcherOutput::Run() {
    Connection connection;
    bool speaking_allowed = false;
    bool checked_once = false;
    Clock::time_point checked{};
    std::unique_lock guard(lock_);
    while (true) {
        wake_.wait(guard, [this] { return quit_ || !requests_.empty(); });
        if (quit_) break;
        Request request = std::move(requests_.front());
        requests_.pop_front();
        busy_ = true;
        guard.unlock();

        if (!checked_once || Clock::now() - checked >= recheck_interval_) {
            speaking_allowed = screen_reader_running_ && screen_reader_running_();
            checked = Clock::now();
            checked_once = true;
        }
        if (speaking_allowed) {
            if (request.stop) {
                connection.CancelOwn();
            } else if (!request.text.empty()) {
                if (request.interrupt) connection.CancelEveryone();
                connection.Say(request.text);
            }
        } else {
            connection.Close();
        }

        guard.lock();
        busy_ = false;
        if (requests_.empty()) idle_.notify_all();
    }
}

}  // namespace lumen::speech
