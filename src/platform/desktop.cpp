#include "platform/desktop.h"

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <system_error>
#include <thread>

extern char** environ;

namespace lumen::platform {

bool OpenWithDesktop(const std::string& target) {
    const bool is_url = target.find("://") != std::string::npos;
    std::error_code ec;
    if (!is_url && !std::filesystem::exists(target, ec)) return false;
    std::string program = "xdg-open";
    std::string argument = target;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // Reap the opener whenever it finishes; it may hand over to a long-running viewer.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace lumen::platform
