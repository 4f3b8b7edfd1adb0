/*
 * Appends timestamped lines to the one file named by StartLog, guarded by a single mutex in
 * function-local state, so lines from different threads do not interleave. Each line opens,
 * appends and closes the file, so a rotation by rename takes effect on the next line with no
 * descriptor held open. Log and LogFormat swallow every exception, and lines written while
 * disabled are dropped.
 */
#include "base/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <system_error>

namespace lumen {
namespace fs = std::filesystem;

namespace {

struct LogState {
    std::mutex lock;
    fs::path path;
    bool enabled = false;
};

LogState& State() {
    static LogState state;
    return state;
}

// Called with the lock held.
void RotateIfNeeded(const fs::path& path) {
    std::error_code ec;
    std::uintmax_t size = fs::file_size(path, ec);
    // A missing file reports an error and is not rotated; a file of 1048576 bytes or more is
    // renamed.
    if (ec || size < kLogRotateBytes) return;
    fs::path old = path;
    old += ".old";
    // rename() replaces the previous old log in one step.
    fs::rename(path, old, ec);
}

std::string BuildLine(std::string_view category, std::string_view message) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d %02d:%02d:%02d] ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string line;
    line.reserve(sizeof stamp + category.size() + message.size() + 8);
    line += stamp;
    line += '[';
    line += category;
    line += "] ";
    line += message;
    line += "\r\n";
    return line;
}

void WriteLine(LogState& state, std::string_view category, std::string_view message) {
    if (!state.enabled) return;
    RotateIfNeeded(state.path);
    // O_APPEND keeps each write at the end of the file; mode 0600 limits a newly created log to
    // its owner.
    int fd = open(state.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    std::string line = BuildLine(category, message);
    // One write call per line; a short write on a full disk just loses the rest of the line.
    [[maybe_unused]] ssize_t written = write(fd, line.data(), line.size());
    close(fd);
}

}  // namespace

fs::path CurrentLogPath() {
    std::lock_guard guard(State().lock);
    return State().path;
}

void StartLog(const fs::path& path) {
    try {
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        {
            std::lock_guard guard(State().lock);
            State().path = path;
            State().enabled = true;
        }
        // The lock is released first: Log takes it again, and std::mutex is not recursive.
        Log("INIT", "Lumenplayer logger started");
    } catch (...) {
    }
}

void StopLog() {
    try {
        LogState& state = State();
        std::lock_guard guard(state.lock);
        if (!state.enabled) return;
        // Written before enabled is cleared, since WriteLine drops every line while disabled.
        WriteLine(state, "EXIT", "Lumenplayer logger stopped");
        state.enabled = false;
    } catch (...) {
    }
}

void Log(std::string_view category, std::string_view message) {
    try {
        LogState& state = State();
        std::lock_guard guard(state.lock);
        WriteLine(state, category, message);
    } catch (...) {
    }
}

void LogFormat(std::string_view category, const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    // vsnprintf truncates at 2047 bytes plus the terminator; a negative result means a formatting
    // error, and nothing is logged.
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    Log(category, buffer);
}

}  // namespace lumen
