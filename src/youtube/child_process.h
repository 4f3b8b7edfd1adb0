// Running a helper program with an argument vector (never a shell) and reading back what it
// writes to its standard output and standard error. The process is always reaped; one that
// outlives its time-out, or whose caller gives up, is killed first.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace lumen::youtube {

struct ProcessLimits {
    // From the start to the end of the output and of the process together.
    std::chrono::milliseconds time_out{std::chrono::minutes(10)};
    // The output kept; what comes after is read and dropped so the process is never blocked.
    std::size_t output_cap = 64u * 1024u * 1024u;
    // Set by another thread to end the process early (a window closed during a search).
    const std::atomic<bool>* cancel = nullptr;
};

struct ProcessOutcome {
    bool started = false;
    bool timed_out = false;
    bool cancelled = false;
    int exit_code = -1;  // -1 when it did not exit normally
    std::string output;  // standard output and standard error, interleaved as written
};

// Starts `program` with `arguments` (argv[1] onwards) in a process group of its own, input
// from /dev/null. Blocks the calling thread until the output ends and the process is reaped,
// or the limits end it; so it is for worker threads.
ProcessOutcome RunProcess(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments, const ProcessLimits& limits);

}  // namespace lumen::youtube
