// Speaks through speech-dispatcher (the voice Orca uses) while a screen reader runs. All talk
// with speech-dispatcher happens on a thread of its own, so the main thread never waits for it;
// a missing or dead speech-dispatcher is tried again at the next utterance.
//
// How the player's speech and the screen reader's share one voice
// ----------------------------------------------------------------
// speech-dispatcher orders speech by priority (SSIP "important", "message", "text",
// "notification", "progress"); CANCEL and STOP act on one connection ("self") or on every
// connection ("all"). Orca (43) says everything at "message" (its key echo included) and, at
// every key press, cancels its own speech with CANCEL self. With both at one priority and each
// side cancelling only its own speech, the two block each other: "message" never interrupts
// "message", so whatever was queued first is said to the end (Orca's answer to a key waited
// behind a long title of ours), and Orca's stop key (Ctrl alone) cut nothing of ours.
//
// The rule:
// - Ours goes at "text". Any "message" of the screen reader cancels a "text" in progress at
//   once, so its reply to a key (key echo, the new focus, a dialog's name, its read-title
//   command) is never held behind an announcement of ours.
// - An interrupting announcement first sends CANCEL all: what is being said, the screen
//   reader's speech included, stops, and ours starts at once. ("important" would start at once
//   too, but nothing could cut it short, and the screen reader's replies would wait for it.)
// - Stop() sends CANCEL self: the speech queue's stop, and every key the user presses in our
//   windows (the screen reader silences itself at every key press; see SilenceSpeech), silence
//   us and leave the screen reader alone.
// Measured with the real Orca and speech-dispatcher and a voice that takes as long as a real
// one (tests/screen_reader): a track change announced while Orca reads a long title is heard
// 0.02 s later, Orca cut off; Orca's read-title command, pressed while we speak a long title,
// is heard 0.02 s after the key; Ctrl silences us in 0.02 s; Orca's answer to Ctrl+M comes
// 0.15 s after the key. At one shared priority the same track change waited 3.7 s for Orca to
// finish, and Ctrl cut nothing of ours.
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
