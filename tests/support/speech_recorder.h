// A speech output for tests: keeps every utterance it is asked to say.
#pragma once

#include <string>
#include <vector>

#include "speech/speech_output.h"

namespace lumen::testing {

class SpeechRecorder : public speech::SpeechOutput {
public:
    void Stop() override { ++stops; }
    void Say(const std::string& text, bool) override { said.push_back(text); }
    std::vector<std::string> said;
    int stops = 0;
};

}  // namespace lumen::testing
