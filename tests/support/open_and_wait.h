// Opening media in a test as the player does, where no main loop takes the background open of
// a URL: waits for it to be ready and finishes it on the calling thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "playback/open_media.h"
#include "playback/playback_ports.h"
#include "support/process.h"

namespace lumen::testing {

// OpenMedia, then (for a URL) the end of its background open. True when it plays.
inline bool OpenMediaAndWait(const std::string& path) {
    auto ready = std::make_shared<std::atomic<bool>>(false);
    auto& ports = playback::Ports();
    const auto previous = ports.url_opened;
    ports.url_opened = [ready] { ready->store(true); };
    bool opened = playback::OpenMedia(path);
    if (opened && playback::OpenPending()) {
        opened = false;
        playback::WhenOpened([&opened](bool ok) { opened = ok; });
        if (WaitFor([&] { return ready->load(); })) playback::FinishPendingOpen();
    }
    ports.url_opened = previous;
    return opened;
}

}  // namespace lumen::testing
