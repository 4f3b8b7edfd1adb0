// Where joined announcements go: the running screen reader, the terminal, or both.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace lumen::speech {

class SpeechOutput {
public:
    virtual ~SpeechOutput() = default;
    // Cuts off our own speech in progress (the screen reader's is left alone).
    virtual void Stop() = 0;
    // Speaks `text`; with `interrupt` set, whatever is being spoken is cut off first, the
    // screen reader's own speech included.
    virtual void Say(const std::string& text, bool interrupt) = 0;
};

// Prints every utterance as one line on standard output (--echo-speech).
class EchoSpeechOutput : public SpeechOutput {
public:
    void Stop() override {}
    void Say(const std::string& text, bool interrupt) override;
};

// Sends to several outputs in order.
class MultiSpeechOutput : public SpeechOutput {
public:
    void Add(std::unique_ptr<SpeechOutput> output);
    void Stop() override;
    void Say(const std::string& text, bool interrupt) override;
    bool empty() const { return outputs_.empty(); }

private:
    std::vector<std::unique_ptr<SpeechOutput>> outputs_;
};

}  // namespace lumen::speech
