#include "speech/speech_output.h"

#include <cstdio>

namespace lumen::speech {

void EchoSpeechOutput::Say(const std::string& text, bool) {
    // One line per utterance, even when the text itself holds line breaks.
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void MultiSpeechOutput::Add(std::unique_ptr<SpeechOutput> output) {
    if (output) outputs_.push_back(std::move(output));
}

void MultiSpeechOutput::Stop() {
    for (auto& output : outputs_) output->Stop();
}

void MultiSpeechOutput::Say(const std::string& text, bool interrupt) {
    for (auto& output : outputs_) output->Say(text, interrupt);
}

}  // namespace lumen::speech
