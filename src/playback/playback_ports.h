// How the playback engine reaches the rest of the program. Set once at start-up; hooks that
// are not set are skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lumen {
class UiPort;
}  // namespace lumen

namespace lumen::playback {

struct PlaybackPorts {
    UiPort* ui = nullptr;
    // Thread-safe posts to the main thread (the audio library's callbacks use them).
    std::function<void(int command, intptr_t lparam)> post_command;
    std::function<void(int message)> post_message;
    // The remembered position of a path, seconds (0 when none).
    std::function<double(const std::string& path)> remembered_position;
    // Loads the chapters of the information stream.
    std::function<void(uint32_t information_stream)> load_chapters;
    // A URL's whole file arrived (any thread; the handler posts to the main thread).
    std::function<void()> download_complete;
    // The played stream ended (the main thread decides what comes next).
    std::function<void()> end_of_track;
    // A URL opened in the background is ready to be taken (any thread; the handler posts to
    // the main thread, which calls FinishPendingOpen).
    std::function<void()> url_opened;
};

PlaybackPorts& Ports();

}  // namespace lumen::playback
