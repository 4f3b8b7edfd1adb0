#include "speech/speech_queue.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

#include "speech/speech_output.h"

namespace lumen::speech {

namespace {

struct Announcement {
    std::string text;
    bool interrupt;
};

struct SpeechQueueState {
    std::mutex lock;
    bool enabled = false;
    std::deque<Announcement> queue;
    std::function<void()> post_wakeup;
    SpeechOutput* output = nullptr;
};

SpeechQueueState& State() {
    // Never destroyed: late worker threads may still call speak while the process exits.
    static SpeechQueueState* state = new SpeechQueueState;
    return *state;
}

// Longer than anything worth hearing in one go (a tag or stream title can be megabytes).
constexpr size_t kMaxUtteranceBytes = 4000;

// Appends `text` to `out` without letting `out` grow past the cap or splitting a character.
void AppendCapped(std::string& out, std::string_view text) {
    if (out.size() >= kMaxUtteranceBytes) return;
    size_t take = std::min(text.size(), kMaxUtteranceBytes - out.size());
    if (take < text.size())
        while (take > 0 && (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80) --take;
    out.append(text.substr(0, take));
}

}  // namespace

void InitSpeechQueue(std::function<void()> post_wakeup, SpeechOutput* output) {
    SpeechQueueState& state = State();
    std::lock_guard guard(state.lock);
    state.queue.clear();
    state.post_wakeup = std::move(post_wakeup);
    state.output = output;
    state.enabled = true;
}

void speak(std::string_view text, bool interrupt) {
    SpeechQueueState& state = State();
    std::function<void()> post;
    {
        std::lock_guard guard(state.lock);
        if (!state.enabled || !state.post_wakeup) return;
        std::string kept;
        AppendCapped(kept, text);
        state.queue.push_back(Announcement{std::move(kept), interrupt});
        post = state.post_wakeup;
    }
    // Every call posts; the drain copes with an empty queue.
    post();
}

void DrainSpeechQueue() {
    SpeechQueueState& state = State();
    std::string joined;
    bool interrupt = false;
    SpeechOutput* output = nullptr;
    {
        std::lock_guard guard(state.lock);
        if (!state.enabled || state.queue.empty()) return;
        interrupt = state.queue.front().interrupt;
        for (const Announcement& announcement : state.queue) {
            if (!joined.empty()) AppendCapped(joined, ", ");
            AppendCapped(joined, announcement.text);
        }
        state.queue.clear();
        output = state.output;
    }
    // The output is called outside the lock so a slow screen reader never holds up a worker.
    if (joined.empty() || output == nullptr) return;
    if (interrupt) output->Stop();
    output->Say(joined, interrupt);
}

void SilenceSpeech() {
    SpeechQueueState& state = State();
    SpeechOutput* output = nullptr;
    {
        std::lock_guard guard(state.lock);
        if (!state.enabled) return;
        state.queue.clear();
        output = state.output;
    }
    if (output != nullptr) output->Stop();
}

void ShutdownSpeechQueue() {
    SpeechQueueState& state = State();
    SpeechOutput* output = nullptr;
    {
        std::lock_guard guard(state.lock);
        if (state.enabled) output = state.output;
        state.enabled = false;
        state.queue.clear();
        state.post_wakeup = nullptr;
        state.output = nullptr;
    }
    if (output != nullptr) output->Stop();
}

}  // namespace lumen::speech
