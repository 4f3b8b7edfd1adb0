/*
 * Keeps each thread's last audio error separately, starting at kOk.
 */
#include "audio/audio_error.h"

namespace lumen::audio {

namespace {
thread_local int t_last_error = kOk;
}

int LastError() {
    return t_last_error;
}
void SetLastError(int code) {
    t_last_error = code;
}

}  // namespace lumen::audio
