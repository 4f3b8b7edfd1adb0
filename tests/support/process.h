// A child process for tests: started with its own argument vector and environment (and current
// folder, when given), output captured to a file, killed if still running when the object goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace lumen::testing {

using namespace std::chrono_literals;

// Spawned in the constructor. Wait reaps the child and records that it ended. The destructor kills
// and reaps any child that Wait has not reaped.
class Process {
public:
    Process(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::filesystem::path& output, const std::filesystem::path& folder = {}) {
        // `argv` and `envp` point into the copies `storage` and `env_storage`, which must outlive
        // the posix_spawn call below; both live until the constructor ends.
        std::vector<char*> argv;
        std::vector<std::string> storage = args;
        for (auto& a : storage) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_storage = env;
        std::vector<char*> envp;
        for (auto& e : env_storage) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout is opened on `output`, truncated, and the next step duplicates it
        // onto stderr, so both streams end up in one file.
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        // posix_spawn does not search PATH, so args[0] must be a path to the program. On failure
        // `pid_` is left at -1.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // SIGKILL, then a blocking waitpid, so no zombie child is left behind.
    ~Process() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Exit code, or -1 when it does not end within `timeout`.
    int Wait(std::chrono::milliseconds timeout = 20s) {
        // Polls every 20 ms without blocking until the child ends or the deadline passes.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                exited_ = true;
                // A child ended by a signal is reported shell-style as 128 plus the signal number,
                // e.g. SIGTERM (15) gives 143.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    // True when waitpid with WNOHANG finds the child still running (returns 0).
    bool Running() {
        int status = 0;
        return waitpid(pid_, &status, WNOHANG) == 0;
    }
    void Signal(int signal) { kill(pid_, signal); }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

// Polls `condition` until it holds or `timeout` passes.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = 20s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(20ms);
    }
    // One last check after the deadline, so a condition that became true during the final sleep
    // still counts.
    return condition();
}

}  // namespace lumen::testing
