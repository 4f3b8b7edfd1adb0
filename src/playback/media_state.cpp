/*
 * One MediaState for the program; reset restores every field's default.
 */
#include "playback/media_state.h"

namespace lumen::playback {

MediaState& Media() {
    static MediaState state;
    return state;
}

void ResetMediaState() {
    Media() = {};
}

}  // namespace lumen::playback
