// The program's technical log: $XDG_STATE_HOME/Lumenplayer/lumenplayer.log, one line per event,
// rotated to lumenplayer.log.old at 1 MiB. Logging never fails loudly: a line that cannot be
// written is dropped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace lumen {

inline constexpr std::uintmax_t kLogRotateBytes = 0x100000;

// Starts logging to `path` (its folder is created) and writes the start line.
void StartLog(const std::filesystem::path& path);
// Writes the stop line and turns logging off; lines written afterwards are dropped.
void StopLog();

std::filesystem::path CurrentLogPath();

// "[YYYY-MM-DD hh:mm:ss] [CATEGORY] message" + CR LF, local time. Any thread.
void Log(std::string_view category, std::string_view message);
// printf-style; the formatted text is cut at 2047 bytes.
void LogFormat(std::string_view category, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace lumen
