/*
 * Writes the update script with O_EXCL after unlinking whatever had its name. It then starts the
 * script with posix_spawn through /bin/sh, in a new session with its standard streams on
 * /dev/null. SpawnSetup owns the spawn attribute and file-action objects, so each return path
 * destroys them.
 */
#include "updater/script_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

extern char** environ;

namespace lumen::updater {

namespace {

// A spawn attribute and file-action set, released on every path.
class SpawnSetup {
public:
    SpawnSetup() {
        ok_ = posix_spawnattr_init(&attributes_) == 0;
        // Both inits run even when the first fails, and ok_ is true only when both succeed.
        ok_ = posix_spawn_file_actions_init(&actions_) == 0 && ok_;
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool ok() const { return ok_; }
    posix_spawnattr_t* attributes() { return &attributes_; }
    posix_spawn_file_actions_t* actions() { return &actions_; }

private:
    posix_spawnattr_t attributes_{};
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

}  // namespace

bool WriteUpdateScript(const std::filesystem::path& script, const std::string& text) {
    // O_EXCL after the removal: whatever is there (a file, a link) is never written through.
    if (::unlink(script.c_str()) != 0 && errno != ENOENT) return false;
    const int fd =
        ::open(script.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRWXU);
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        // A write interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 or any other error ends the loop with the text short, which fails below.
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    if (written == text.size() && closed) return true;
    ::unlink(script.c_str());
    return false;
}

bool LaunchUpdateScript(const std::filesystem::path& script,
                        const std::filesystem::path& working_folder) {
    SpawnSetup setup;
    if (!setup.ok()) return false;
    sigset_t none;
    // The empty mask unblocks every signal in the child, whatever the program had blocked.
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // These five signals get their default action in the child, so a handler or an ignored setting
    // in the program is not passed on.
    for (int signal : {SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGCHLD}) sigaddset(&defaults, signal);
    // POSIX_SPAWN_SETSID puts the script in a new session, detached from the program's controlling
    // terminal.
    short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (posix_spawnattr_setflags(setup.attributes(), flags) != 0 ||
        posix_spawnattr_setsigmask(setup.attributes(), &none) != 0 ||
        posix_spawnattr_setsigdefault(setup.attributes(), &defaults) != 0)
        return false;
    posix_spawn_file_actions_t* actions = setup.actions();
    // addchdir_np is a glibc extension to the POSIX file actions.
    if (posix_spawn_file_actions_addchdir_np(actions, working_folder.c_str()) != 0 ||
        posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0) != 0 ||
        posix_spawn_file_actions_addopen(actions, 1, "/dev/null", O_WRONLY, 0) != 0 ||
        posix_spawn_file_actions_adddup2(actions, 1, 2) != 0)
        return false;
    std::string shell = "/bin/sh";
    std::string path = script.native();
    // The strings are copied so that argv gets the writable char pointers that posix_spawn's
    // signature asks for.
    char* argv[] = {shell.data(), path.data(), nullptr};
    pid_t pid = 0;
    // The pid is not kept: true means only that the shell was started, and the script is not
    // waited for.
    return posix_spawn(&pid, shell.c_str(), actions, setup.attributes(), argv, environ) == 0;
}

}  // namespace lumen::updater
