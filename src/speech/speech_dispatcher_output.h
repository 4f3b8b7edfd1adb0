// Speaks through speech-dispatcher (the voice Orca uses) while a screen reader runs. All talk
// with speech-dispatcher happens on a thread of its own, so the main thread never waits for it;
// a missing or dead speech-dispatcher is tried again at the next utterance.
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
    bool ShouldSpeak();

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
