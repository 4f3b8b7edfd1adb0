/*
 * Lets a later launch pass its file paths to an instance already running. The running instance
 * binds a Unix socket in the runtime folder. SingleInstanceServer::Serve runs on its own thread,
 * polls the listener and a wake pipe, and gives each accepted connection from the same user a
 * conversation thread. A sender writes records made of a 12-byte header (the magic, then kind and
 * path length as little-endian 32-bit numbers) and the path, and waits for a one-byte
 * acknowledgement after each. The destructor writes to the wake pipe, which ends the serving
 * thread and every conversation, joins them, and then removes the socket file if it is still its
 * own.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/paths.h"

namespace lumen::platform {
namespace fs = std::filesystem;

namespace {

constexpr char kMagic[4] = {'L', 'M', 'H', 'O'};
// A longer path ends the conversation before it is read.
constexpr uint32_t kMaxPathBytes = 64 * 1024;
constexpr char kAck = 0x06;
// A sender writes each record at once: one that takes longer, or a connection that stays
// silent this long, is dropped.
constexpr int kRecordTimeoutMs = 3000;
// More connections at once than any number of launches makes; further ones are closed unread.
constexpr size_t kMaxConversations = 32;

struct Socket {
    int fd = -1;
    explicit Socket(int value) : fd(value) {}
    ~Socket() {
        if (fd >= 0) close(fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int release() {
        int value = fd;
        fd = -1;
        return value;
    }
};

bool MakeAddress(const fs::path& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // The path must fit in sun_path together with its terminating NUL.
    if (path.native().size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    return true;
}

bool PeerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // SO_PEERCRED reports the user of the process at the other end. The server uses it to ignore
    // other users, and senders use it to refuse a socket held by another user.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == getuid();
}

// Waits for `fd` to be readable; false on time-out or error.
bool WaitReadable(int fd, int timeout_ms) {
    pollfd waiting{fd, POLLIN, 0};
    int n;
    do {
        // A signal restarts the wait with the full time-out.
        n = poll(&waiting, 1, timeout_ms);
    } while (n < 0 && errno == EINTR);
    return n > 0;
}

bool ReadExactly(int fd, void* buffer, size_t size, int timeout_ms) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        // The time-out applies to each wait, not to the whole read as in ReadRecordPart.
        if (!WaitReadable(fd, timeout_ms)) return false;
        ssize_t n = recv(fd, out + done, size - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// With `never_wait`, a peer that does not read (its buffer full) fails the write instead of
// holding the writer.
bool WriteAll(int fd, const std::string& data, bool never_wait = false) {
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE failure instead of a SIGPIPE that would
        // end the process.
        ssize_t n = send(fd, data.data() + done, data.size() - done,
                         MSG_NOSIGNAL | (never_wait ? MSG_DONTWAIT : 0));
        if (n < 0 && errno == EINTR) continue;
        // A send that returns 0 also counts as a failure.
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Connects to the socket; -1 when nobody listens.
int Connect(const fs::path& socket_path, int& error) {
    sockaddr_un address;
    if (!MakeAddress(socket_path, address)) {
        error = ENAMETOOLONG;
        return -1;
    }
    Socket fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.fd < 0) {
        error = errno;
        return -1;
    }
    // `error` tells the cases apart: ENOENT when no socket file exists, ECONNREFUSED when a file
    // is left with nobody listening.
    if (connect(fd.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = errno;
        return -1;
    }
    error = 0;
    // Released so the wrapper does not close it; the caller owns the descriptor.
    return fd.release();
}

}  // namespace

fs::path SingleInstanceSocketPath() {
    fs::path runtime = RuntimeDir();
    // Empty when RuntimeDir() has nothing, and Listen refuses an empty path.
    return runtime.empty() ? fs::path() : runtime / kSingleInstanceName;
}

std::string EncodeHandOverRecord(uint32_t kind, const std::string& path) {
    std::string record(kMagic, sizeof kMagic);
    auto append_u32 = [&](uint32_t value) {
        // Least significant byte first. Kind 1 with a 6-byte path gives 01 00 00 00 06 00 00 00
        // after the magic, 18 bytes in all.
        for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    append_u32(kind);
    append_u32(static_cast<uint32_t>(path.size()));
    record += path;
    return record;
}

std::unique_ptr<SingleInstanceServer> SingleInstanceServer::Listen(const fs::path& socket_path,
                                                                   Receiver receiver) {
    sockaddr_un address;
    if (socket_path.empty() || !MakeAddress(socket_path, address)) return nullptr;
    // At most two binds. One stale socket file is removed between them; if the second bind also
    // fails, nullptr is returned.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Socket listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (listener.fd < 0) return nullptr;
        // The socket file itself is for this user only (its folder should be private too).
        mode_t old_mask = umask(0077);
        int bound = bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        umask(old_mask);
        if (bound == 0) {
            // Up to 8 connections may wait to be accepted.
            if (listen(listener.fd, 8) != 0) return nullptr;
            return std::unique_ptr<SingleInstanceServer>(
                new SingleInstanceServer(socket_path, listener.release(), std::move(receiver)));
        }
        if (errno != EADDRINUSE) return nullptr;
        // Someone's socket file is there: a live instance answers, a crashed one's does not.
        int error = 0;
        int probe = Connect(socket_path, error);
        if (probe >= 0) {
            close(probe);
            // A live instance answered, so this one does not listen; the caller can hand over to
            // it instead.
            return nullptr;
        }
        if (error != ECONNREFUSED) return nullptr;
        struct stat info {};
        // Only a socket owned by this user is removed; anything else at the path is left alone.
        if (lstat(socket_path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) ||
            info.st_uid != getuid())
            return nullptr;
        unlink(socket_path.c_str());
    }
    return nullptr;
}

SingleInstanceServer::SingleInstanceServer(fs::path path, int listener, Receiver receiver)
    : path_(std::move(path)), listener_(listener), receiver_(std::move(receiver)) {
    struct stat info {};
    // The inode tells later whether the file at this path is still this socket, even after another
    // instance has replaced it.
    if (lstat(path_.c_str(), &info) == 0) inode_ = info.st_ino;
    // On failure both ends are -1, which every poll and the destructor check.
    if (pipe2(wake_pipe_, O_CLOEXEC) != 0) wake_pipe_[0] = wake_pipe_[1] = -1;
    // The thread is started last, so every member is set when Serve first reads it.
    thread_ = std::thread([this] { Serve(); });
}

SingleInstanceServer::~SingleInstanceServer() {
    // The wake pipe stays readable once written: the serving thread and every conversation
    // see it.
    if (wake_pipe_[1] >= 0) {
        char byte = 0;
        [[maybe_unused]] ssize_t n = write(wake_pipe_[1], &byte, 1);
    }
    // Serve joins all conversations before it returns, so no thread still uses the descriptors
    // closed below.
    thread_.join();
    close(listener_);
    if (wake_pipe_[0] >= 0) close(wake_pipe_[0]);
    if (wake_pipe_[1] >= 0) close(wake_pipe_[1]);
    // Only remove the socket file if it is still the one we made.
    struct stat on_disk {};
    if (lstat(path_.c_str(), &on_disk) == 0 && S_ISSOCK(on_disk.st_mode) &&
        on_disk.st_ino == inode_)
        unlink(path_.c_str());
}

void SingleInstanceServer::Reap() {
    for (auto it = conversations_.begin(); it != conversations_.end();) {
        if (it->done.load()) {
            // Only finished threads are joined here, so Reap never blocks.
            it->thread.join();
            it = conversations_.erase(it);
        } else {
            ++it;
        }
    }
}

void SingleInstanceServer::Serve() {
    while (true) {
        pollfd waiting[2] = {{listener_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
        // Wake now and then to join conversations that have ended.
        int n = poll(waiting, wake_pipe_[0] >= 0 ? 2 : 1, kRecordTimeoutMs);
        if (n < 0 && errno == EINTR) continue;
        Reap();
        // A poll error or the wake pipe ends serving. The wake byte is never read, so it stays
        // visible to the conversations.
        if (n < 0 || (waiting[1].revents & POLLIN) != 0) break;
        if ((waiting[0].revents & POLLIN) == 0) continue;
        // Each `continue` below lets `client` close the connection.
        Socket client(accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC));
        if (client.fd < 0) continue;
        if (!PeerIsSameUser(client.fd)) continue;  // closed unread
        // Past the limit a connection is closed unread, and its sender sees no acknowledgement.
        if (conversations_.size() >= kMaxConversations) continue;
        Conversation& conversation = conversations_.emplace_back();
        const int fd = client.release();
        // The thread holds a reference to its entry. Reap erases an entry only after `done` is set
        // and the thread is joined.
        conversation.thread = std::thread([this, fd, &conversation] {
            Converse(fd);
            close(fd);
            // Set after close, so Reap can join at once.
            conversation.done.store(true);
        });
    }
    for (Conversation& conversation : conversations_) conversation.thread.join();
    conversations_.clear();
}

// Reads exactly `size` bytes within `timeout_ms` in all; false on time-out, end of the
// connection, or when the server is going away.
bool SingleInstanceServer::ReadRecordPart(int client, void* buffer, size_t size, int timeout_ms) {
    // One deadline covers all of `size`, so a peer sending a few bytes at a time cannot stretch
    // the time-out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        pollfd waiting[2] = {{client, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
        const int n = poll(waiting, wake_pipe_[0] >= 0 ? 2 : 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        // A readable wake pipe means the server is shutting down.
        if (n <= 0 || (waiting[1].revents & POLLIN) != 0) return false;
        const ssize_t got = recv(client, out + done, size - done, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

void SingleInstanceServer::Converse(int client) {
    // One connection can carry many records; SendRecords sends a launch's paths over a single one.
    while (true) {
        // The whole record (header and path) must arrive within one time-out, however it is
        // spread over time.
        const auto start = std::chrono::steady_clock::now();
        char header[12];
        if (!ReadRecordPart(client, header, sizeof header, kRecordTimeoutMs)) return;
        // A wrong magic ends the conversation without an acknowledgement.
        if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return;
        auto read_u32 = [&](int offset) {
            uint32_t value = 0;
            for (int i = 0; i < 4; ++i)
                value |= static_cast<uint32_t>(static_cast<unsigned char>(header[offset + i]))
                         << (8 * i);
            return value;
        };
        HandOverRecord record;
        record.kind = read_u32(4);
        uint32_t length = read_u32(8);
        // An oversized length is refused the same way.
        if (length > kMaxPathBytes) return;
        record.path.resize(length);
        // For example, if the header took 1200 ms, the path gets the remaining 1800 ms; with
        // nothing left, ReadRecordPart fails at once.
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
        // A record with an empty path, such as the show-window request, needs no second read.
        if (length > 0 && !ReadRecordPart(client, record.path.data(), length,
                                          kRecordTimeoutMs - static_cast<int>(spent)))
            return;
        // The receiver runs on this conversation's thread, so calls for different connections can
        // overlap.
        if (receiver_) receiver_(record);
        // The acknowledgement follows only after the receiver returns. A sender that does not read
        // makes the write fail rather than hold this thread.
        if (!WriteAll(client, std::string(1, kAck), true)) return;
    }
}

bool InstanceIsRunning(const fs::path& socket_path) {
    int error = 0;
    // Any failure to connect, a stale socket file included, counts as not running.
    int fd = Connect(socket_path, error);
    if (fd < 0) return false;
    close(fd);
    return true;
}

namespace {

// Sends each record in order, waiting for the acknowledgement of each.
HandOverResult SendRecords(const fs::path& socket_path, const std::vector<HandOverRecord>& records,
                           std::chrono::milliseconds timeout) {
    int error = 0;
    Socket fd(Connect(socket_path, error));
    if (fd.fd < 0) return HandOverResult::kNoInstance;
    // The check runs before any path is sent to the socket's owner.
    if (!PeerIsSameUser(fd.fd)) return HandOverResult::kRefused;
    for (const HandOverRecord& record : records) {
        if (!WriteAll(fd.fd, EncodeHandOverRecord(record.kind, record.path)))
            return HandOverResult::kFailed;
        char ack = 0;
        // Each record waits up to `timeout` for its acknowledgement, and the first failure stops
        // the rest.
        if (!ReadExactly(fd.fd, &ack, 1, static_cast<int>(timeout.count())) || ack != kAck)
            return HandOverResult::kFailed;
    }
    // With no records this only connects and checks the peer.
    return HandOverResult::kDelivered;
}

}  // namespace

HandOverResult HandOverToRunningInstance(const fs::path& socket_path,
                                         const std::vector<std::string>& paths,
                                         std::chrono::milliseconds timeout) {
    std::vector<HandOverRecord> records;
    for (size_t i = 0; i < paths.size(); ++i) {
        // The receiver has a folder of its own: a relative path is made absolute here.
        std::error_code ec;
        // Resolved against this process's working folder; when that fails, the path is sent as
        // given.
        const fs::path path = fs::absolute(paths[i], ec);
        // Kind 1 marks the first path and 2 each later one.
        records.push_back({i == 0 ? 1u : 2u, ec ? paths[i] : path.string()});
    }
    return SendRecords(socket_path, records, timeout);
}

HandOverResult AskRunningInstanceToShow(const fs::path& socket_path,
                                        std::chrono::milliseconds timeout) {
    // A single header-only record with an empty path.
    return SendRecords(socket_path, {{kShowWindowKind, {}}}, timeout);
}

}  // namespace lumen::platform
