/*
 * Starts a program with posix_spawn in a process group of its own, with standard input from
 * /dev/null and standard output and error sharing one pipe. It then reads that pipe until end of
 * file while checking a cancel flag and a deadline. Pipe, SpawnSetup and Child own the
 * descriptors, the spawn state and the process, so every early return closes the descriptors,
 * frees the spawn state and kills and reaps the child. After the read loop ends, the child is
 * polled for its exit under the same limits, and only then is its exit code taken.
 */
#include "youtube/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

// The current environment is passed to the child unchanged.
extern char** environ;

namespace lumen::youtube {
namespace {

using Clock = std::chrono::steady_clock;

// Both ends of a pipe, closed on every path.
class Pipe {
public:
    Pipe() {
        // O_CLOEXEC keeps both ends out of any program exec'd later. The child still gets the
        // write end through the dup2 actions, because dup2 clears that flag on the copy.
        if (pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    // On failure both ends are -1, so testing the read end suffices.
    bool ok() const { return fds_[0] >= 0; }
    int read_end() const { return fds_[0]; }
    int write_end() const { return fds_[1]; }
    void CloseRead() { Close(fds_[0]); }
    void CloseWrite() { Close(fds_[1]); }

private:
    static void Close(int& fd) {
        if (fd >= 0) close(fd);
        // Setting -1 makes a second close a no-op, which the destructor relies on after CloseRead
        // or CloseWrite.
        fd = -1;
    }
    int fds_[2] = {-1, -1};
};

// The spawn attributes and file actions, destroyed on every path.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    posix_spawn_file_actions_t* actions() { return &actions_; }
    posix_spawnattr_t* attributes() { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// The started process: killed (with its whole group, so its own children go too) and reaped
// if nobody reaped it before.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() {
        if (!reaped_) Kill();
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void Kill() {
        if (reaped_) return;
        // A negative pid signals the whole group set up at spawn; the second call targets the
        // process itself.
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        // A blocking wait after SIGKILL, so no zombie is left behind.
        Reap(true);
    }
    // True once the process has ended and its status is taken.
    bool Reap(bool block) {
        if (reaped_) return true;
        int status = 0;
        pid_t r;
        do {
            // With WNOHANG, 0 comes back while the child still runs, and the non-blocking caller
            // reads that as not finished.
            r = waitpid(pid_, &status, block ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == 0) return false;
        // Any other result, an error included, marks the child reaped, so it is never waited for
        // again.
        reaped_ = true;
        // A child ended by a signal keeps exit_code_ at -1.
        if (r == pid_ && WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
        return true;
    }
    int exit_code() const { return exit_code_; }

private:
    pid_t pid_;
    bool reaped_ = false;
    int exit_code_ = -1;
};

bool Cancelled(const ProcessLimits& limits) {
    return limits.cancel != nullptr && limits.cancel->load();
}

// Milliseconds left before `deadline`, at most 100 so a cancel is seen soon.
int PollWait(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline 250 ms away gives 100, 40 ms away gives 40, and a passed one gives 0, so poll
    // returns at once.
    return static_cast<int>(std::clamp<long long>(left, 0, 100));
}

}  // namespace

ProcessOutcome RunProcess(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments, const ProcessLimits& limits) {
    ProcessOutcome outcome;
    Pipe pipe;
    // Without a pipe nothing is started, and started stays false.
    if (!pipe.ok()) return outcome;

    SpawnSetup setup;
    // Input comes from /dev/null, so a program that reads input sees end of file at once.
    posix_spawn_file_actions_addopen(setup.actions(), 0, "/dev/null", O_RDONLY, 0);
    // Standard output and standard error both point at the same write end, which is why their text
    // is interleaved.
    posix_spawn_file_actions_adddup2(setup.actions(), pipe.write_end(), 1);
    posix_spawn_file_actions_adddup2(setup.actions(), pipe.write_end(), 2);
    // A group of its own, so a time-out also ends what it started (ffmpeg for yt-dlp), and
    // default signal handling whatever the program blocked.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(setup.attributes(), &none);
    posix_spawnattr_setsigdefault(setup.attributes(), &all);
    // A pgroup of 0 makes the child the leader of a new group whose id equals its pid, which
    // Kill's -pid_ relies on.
    posix_spawnattr_setpgroup(setup.attributes(), 0);
    posix_spawnattr_setflags(
        setup.attributes(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // storage owns the strings that argv points into, so it must outlive posix_spawn; argv[0] is
    // the program path.
    std::vector<std::string> storage;
    storage.reserve(arguments.size() + 1);
    storage.push_back(program.string());
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn takes the path as given and does not search PATH.
    if (posix_spawn(&pid, storage[0].c_str(), setup.actions(), setup.attributes(), argv.data(),
                    environ) != 0)
        return outcome;
    outcome.started = true;
    // From here on, any return kills and reaps the child through Child's destructor unless it was
    // already reaped.
    Child child(pid);
    // The parent's copy of the write end must be closed, or read would never see end of file while
    // a writer remains.
    pipe.CloseWrite();

    const auto deadline = Clock::now() + limits.time_out;
    char piece[4096];
    for (;;) {
        // Cancel and deadline are checked on every pass, at most about 100 ms apart because of
        // PollWait.
        if (Cancelled(limits)) {
            outcome.cancelled = true;
            child.Kill();
            return outcome;
        }
        if (Clock::now() >= deadline) {
            outcome.timed_out = true;
            child.Kill();
            return outcome;
        }
        pollfd p{pipe.read_end(), POLLIN, 0};
        const int ready = poll(&p, 1, PollWait(deadline));
        // EINTR retries; any other poll error leaves the loop as if the output had ended.
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t n = read(pipe.read_end(), piece, sizeof piece);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // 0 is end of file: every writer has closed the pipe, including any children of the
        // program that inherited it.
        if (n <= 0) break;
        // Bytes past output_cap are still read and dropped so the pipe keeps draining; with a cap
        // of 10 and 8 kept, a 4096-byte read keeps 2.
        const std::size_t room =
            limits.output_cap - std::min(limits.output_cap, outcome.output.size());
        outcome.output.append(piece, std::min(room, static_cast<std::size_t>(n)));
    }
    pipe.CloseRead();
    // The output has ended; the process normally follows at once.
    while (!child.Reap(false)) {
        if (Cancelled(limits)) outcome.cancelled = true;
        if (Clock::now() >= deadline) outcome.timed_out = true;
        if (outcome.cancelled || outcome.timed_out) {
            child.Kill();
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Stays -1 unless the program exited normally.
    outcome.exit_code = child.exit_code();
    return outcome;
}

}  // namespace lumen::youtube
