// Keeps Lumenplayer to one running instance per user: the first instance listens on a
// Unix-domain socket named LumenplayerSingleInstance in the runtime folder, and a later launch
// hands its files over through it, one record per path, waiting for each acknowledgement.
// Only processes of the same user are accepted, on either side.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lumen::platform {

inline constexpr const char* kSingleInstanceName = "LumenplayerSingleInstance";

// The socket path: <runtime folder>/LumenplayerSingleInstance (empty when there is no usable
// runtime folder).
std::filesystem::path SingleInstanceSocketPath();

struct HandOverRecord {
    uint32_t kind = 0;  // 1 for the first file of a launch, 2 for the others
    std::string path;
};

// A record of this kind with no path asks the running instance to bring its window to the
// front: a launch without files finds the player that already runs.
inline constexpr uint32_t kShowWindowKind = 3;

class SingleInstanceServer {
public:
    // Receives each record on the server's thread and returns once the main thread has taken
    // it; the sender's acknowledgement follows.
    using Receiver = std::function<void(const HandOverRecord&)>;

    // Listens on `socket_path`, replacing a stale socket left by a crashed instance. nullptr
    // when a live instance already listens there (or the socket cannot be made).
    static std::unique_ptr<SingleInstanceServer> Listen(const std::filesystem::path& socket_path,
                                                        Receiver receiver);
    ~SingleInstanceServer();
    SingleInstanceServer(const SingleInstanceServer&) = delete;
    SingleInstanceServer& operator=(const SingleInstanceServer&) = delete;

private:
    // One connection, served on a thread of its own so that a slow or idle peer holds up no
    // other (a real second launch in particular).
    struct Conversation {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    SingleInstanceServer(std::filesystem::path path, int listener, Receiver receiver);
    void Serve();
    void Converse(int client);
    // Joins the conversations that have ended.
    void Reap();
    bool ReadRecordPart(int client, void* buffer, size_t size, int timeout_ms);

    std::filesystem::path path_;
    int listener_;
    int wake_pipe_[2] = {-1, -1};
    uint64_t inode_ = 0;
    Receiver receiver_;
    std::list<Conversation> conversations_;  // the serving thread's only
    std::thread thread_;
};

enum class HandOverResult {
    kNoInstance,  // nobody listens: this launch is the first instance
    kDelivered,   // every path was acknowledged
    kRefused,     // the listener belongs to another user
    kFailed,      // the running instance stopped answering
};

// Whether a live instance listens on `socket_path`.
bool InstanceIsRunning(const std::filesystem::path& socket_path);

// Sends each path in order (kind 1 for the first, 2 for the rest; relative paths made absolute
// against this process's folder first, since the receiver has a folder of its own) and waits
// for each acknowledgement, at most `timeout` each.
HandOverResult HandOverToRunningInstance(
    const std::filesystem::path& socket_path, const std::vector<std::string>& paths,
    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Sends one kShowWindowKind record and waits for its acknowledgement.
HandOverResult AskRunningInstanceToShow(
    const std::filesystem::path& socket_path,
    std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Record framing, shared by both sides (and tests that forge records).
std::string EncodeHandOverRecord(uint32_t kind, const std::string& path);

}  // namespace lumen::platform
