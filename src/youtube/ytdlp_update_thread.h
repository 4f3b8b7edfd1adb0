// The yt-dlp update of each run: one attempt on a thread of its own, a few seconds after the
// main window is created, with no question and nothing announced (the next start tries again
// after a failure, whose reason goes to the log). The thread is told to stop at exit, and every
// transfer it makes ends on that signal.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "base/worker_threads.h"
#include "youtube/ytdlp_update.h"

namespace lumen::youtube {

inline constexpr std::chrono::milliseconds kYtdlpUpdateDelay = std::chrono::seconds(5);

struct YtdlpUpdatePorts {
    // Update thread: the tag installed last (the YtdlpVersion setting).
    std::function<std::string()> installed_version;
    // Update thread: hands the outcome to the main thread (which stores the tag).
    std::function<void(YtdlpUpdateOutcome)> finished;
};

class YtdlpSelfUpdate {
public:
    explicit YtdlpSelfUpdate(YtdlpUpdatePorts ports,
                             std::chrono::milliseconds delay = kYtdlpUpdateDelay)
        : ports_(std::move(ports)), delay_(delay) {}

    // Starts the attempt of this run and returns at once; later calls do nothing.
    void StartYtdlpUpdate();
    // At exit: the attempt stops where it is and the thread is joined.
    void Shutdown();
    // Tests: waits for the attempt to end on its own.
    void WaitForWorkers() { workers_.JoinAll(); }

private:
    YtdlpUpdatePorts ports_;
    std::chrono::milliseconds delay_;
    bool started_ = false;
    WorkerThreads workers_;  // last: joined before the ports go
};

// The setup of this run: the hosts of the web configuration, our copy in the data folder, the
// build for this machine.
YtdlpUpdateSetup CurrentYtdlpUpdateSetup(std::string installed_version);

// The YtdlpVersion setting of the settings file, read and written on its own (it is not part
// of the settings saved as a whole). Writing keeps everything else in the file.
std::string ReadYtdlpVersion(const std::filesystem::path& settings_file);
bool StoreYtdlpVersion(const std::filesystem::path& settings_file, const std::string& tag);

}  // namespace lumen::youtube
