// Speaks through speech-dispatcher (the voice Orca uses) while a screen reader runs. All talk
// with speech-dispatcher happens on a thread of its own, so the main thread never waits for it;
// a missing or dead speech-dispatcher is tried again at the next utterance.
//
// How the player's speech and the screen reader's share one voice
// ----------------------------------------------------------------
// speech-dispatcher orders speech by priority (SSIP "important", "message", "text",
// "notification", "progress"); CANCEL and STOP act on one connection ("self") or on every
// connection ("all"). Orca (43) speaks everything at "message" and interrupts itself at every
// key press with CANCEL self. At one shared priority, and with each side cancelling only its
// own speech, the two block each other: "message" never interrupts "message", so whatever was
// queued first is said to the end, and Orca's Ctrl cancels nothing of ours.
//
// The rule:
// - Our utterances go at "text". Every "message" that Orca sends cancels a "text" in progress
//   at once, so a reply of the screen reader to a key (key echo, focus, a dialog's name, its
//   read-title command) is never held behind an announcement of ours.
// - An interrupting announcement first sends CANCEL all: it cuts off what is being said, the
//   screen reader's speech included, and starts at once ("important" would do that too, but
//   nothing could then cut it short, and Orca's replies would wait behind it).
// - Stop() (the queue's stop, and any key the user presses in our windows, as Orca does with
//   its own speech) sends CANCEL self: it silences us and leaves the screen reader alone.
// Measured with the real Orca and speech-dispatcher and a voice that takes as long as a real
// one (tests/screen_reader): an announcement that interrupts Orca is heard 0.05 s after it is
// made; Orca's "message" cuts a long announcement of ours within 0.02 s.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "speech/speech_output.h"

namespace lumen::speech {

class SpeechDispatcherOutput : public SpeechOutput {
public:
    // `screen_reader_running` is asked (on the speech thread, at most every couple of seconds)
    // whether to speak at all.
    explicit SpeechDispatcherOutput(
        std::function<bool()> screen_reader_running,
        std::chrono::milliseconds recheck_interval = std::chrono::seconds(2));
    ~SpeechDispatcherOutput() override;
    SpeechDispatcherOutput(const SpeechDispatcherOutput&) = delete;
    SpeechDispatcherOutput& operator=(const SpeechDispatcherOutput&) = delete;

    void Stop() override;
    void Say(const std::string& text, bool interrupt) override;

    // Blocks until everything handed over so far has been dealt with (tests).
    void WaitIdle();

private:
    struct Request {
        bool stop;
        std::string text;
        bool interrupt;
    };
    void Run();

    std::function<bool()> screen_reader_running_;
    std::chrono::milliseconds recheck_interval_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Request> requests_;
    bool busy_ = false;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace lumen::speech
