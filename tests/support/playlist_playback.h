// The playlist wired to real playback, as the program wires it, for tests that play what the
// playlist opens.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "playback/now_playing.h"
#include "playback/open_media.h"
#include "playback/transport.h"
#include "playlist/playlist.h"

namespace lumen::testing {

inline void ConnectPlaylistToPlayback() {
    playlist::SetPlaylistHooks({
        .open_media = [](const std::string& entry) { return playback::OpenMedia(entry); },
        .open_pending = [] { return playback::OpenPending(); },
        .when_opened =
            [](std::function<void(bool)> next) { playback::WhenOpened(std::move(next)); },
        .stream_loaded = [] { return playback::HasStream(); },
        .stop = [] { playback::Stop(); },
    });
}

}  // namespace lumen::testing
