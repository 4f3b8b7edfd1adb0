// The one announcement queue. Any thread may speak; the main thread drains the queue when it
// gets the wake-up message and says everything queued since its last turn as one utterance.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace lumen::speech {

class SpeechOutput;

// Enables the queue. `post_wakeup` posts the speech message to the main thread (any thread
// may call it); `output` receives the joined utterances on the main thread and must outlive
// the queue (until ShutdownSpeechQueue).
void InitSpeechQueue(std::function<void()> post_wakeup, SpeechOutput* output);

// Queues an announcement. Dropped before InitSpeechQueue and after ShutdownSpeechQueue.
void speak(std::string_view text, bool interrupt = true);

// Main thread, on the wake-up message: joins everything queued with ", " and speaks it.
void DrainSpeechQueue();

// Main thread, when the user presses a key in one of our windows: the screen reader silences
// itself at every key press (Ctrl alone is its "stop speech" key), and so do we. Whatever is
// queued and not yet said goes too.
void SilenceSpeech();

// Stops speech, disables the queue and drops whatever is still queued.
void ShutdownSpeechQueue();

}  // namespace lumen::speech
