/*
 * Serves a line-based speech protocol on a Unix socket from one background thread and records what
 * a client sends. The constructor binds and listens, then starts Serve. Serve polls for
 * connections and runs Converse on each client in turn, so only one client is handled at a time.
 * Converse splits the byte stream into CRLF lines, collects a SPEAK body until a lone ".", and
 * appends to spoken_ and commands_ under lock_; Spoken and Commands copy those vectors out under
 * the same lock. The destructor sets quit_, which both loops check between polls.
 */
#include "speech/fake_speech_dispatcher.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "base/ascii_text.h"

namespace lumen::testing {

FakeSpeechDispatcher::FakeSpeechDispatcher(std::filesystem::path socket_path)
    : socket_path_(std::move(socket_path)) {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is zero-filled by the value initialisation above, so copying at most size-1 bytes
    // always leaves a terminating zero.
    std::strncpy(address.sun_path, socket_path_.c_str(), sizeof address.sun_path - 1);
    // A failure throws before the serving thread exists; listen allows a backlog of 4 pending
    // connections.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 4) != 0)
        throw std::runtime_error("fake speech-dispatcher cannot listen");
    // The thread starts only once the socket is listening, so Serve never polls an unbound
    // descriptor.
    thread_ = std::thread([this] { Serve(); });
}

FakeSpeechDispatcher::~FakeSpeechDispatcher() {
    // Both loops re-check quit_ after each 50 ms poll, so join returns soon after an idle client
    // or no client at all.
    quit_ = true;
    thread_.join();
    // The listener is closed only after join, so Serve never polls a closed descriptor; unlink
    // removes the socket file so the path can be bound again.
    close(listener_);
    unlink(socket_path_.c_str());
}

std::vector<std::string> FakeSpeechDispatcher::Spoken() const {
    std::lock_guard guard(lock_);
    return spoken_;
}

std::vector<std::string> FakeSpeechDispatcher::Commands() const {
    std::lock_guard guard(lock_);
    return commands_;
}

void FakeSpeechDispatcher::Serve() {
    while (!quit_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The 50 ms timeout exists only to re-check quit_; timeouts and poll errors both simply
        // retry.
        if (poll(&waiting, 1, 50) <= 0) continue;
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // Runs on this thread, so a second client waits in the backlog until the first one's
        // conversation ends.
        Converse(client);
        close(client);
    }
}

void FakeSpeechDispatcher::Converse(int client) {
    // Holds bytes after the last complete CRLF, since one recv can end in the middle of a line.
    std::string pending;
    bool receiving = false;
    std::string message;
    auto reply = [client](const char* text) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE
        // in the test process; the result is ignored.
        [[maybe_unused]] ssize_t n = send(client, text, std::strlen(text), MSG_NOSIGNAL);
    };
    while (!quit_) {
        pollfd waiting{client, POLLIN, 0};
        if (poll(&waiting, 1, 50) <= 0) continue;
        char buffer[4096];
        ssize_t n = recv(client, buffer, sizeof buffer, 0);
        // Zero means the peer closed and negative means an error; either ends the conversation,
        // and Serve then closes the socket.
        if (n <= 0) return;
        pending.append(buffer, static_cast<size_t>(n));
        size_t end;
        while ((end = pending.find("\r\n")) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 2);
            if (receiving) {
                if (line == ".") {
                    receiving = false;
                    {
                        std::lock_guard guard(lock_);
                        spoken_.push_back(message);
                        // Both vectors are appended under one lock, so a reader never sees a
                        // message in one and not the other.
                        commands_.push_back("SPEAK " + message);
                    }
                    reply("225-1\r\n225 OK MESSAGE QUEUED\r\n");
                } else {
                    if (!message.empty()) message += "\n";
                    // A body line that starts with ".." loses one leading dot, so "..x" is
                    // recorded as ".x"; body lines are joined with "\n".
                    message += line.rfind("..", 0) == 0 ? line.substr(1) : line;
                }
                continue;
            }
            // Commands are case-insensitive (libspeechd sends "speak").
            const std::string command = AsciiUpper(line);
            // The name handshake, the client-id query, QUIT and the bare SPEAK are not recorded
            // here; the spoken text is recorded as "SPEAK <text>" once its body ends.
            if (command.rfind("SET SELF CLIENT_NAME", 0) != 0 && command != "SPEAK" &&
                command != "HISTORY GET CLIENT_ID" && command != "QUIT") {
                std::lock_guard guard(lock_);
                commands_.push_back(command);
            }
            if (command == "SPEAK") {
                receiving = true;
                message.clear();
                reply("230 OK RECEIVING DATA\r\n");
            } else if (command == "HISTORY GET CLIENT_ID") {
                reply("245-1\r\n245 OK CLIENT ID SENT\r\n");
            } else if (command.rfind("CANCEL", 0) == 0) {
                // Counts every command that starts with CANCEL, whether "CANCEL ALL" or "CANCEL
                // SELF".
                ++cancels_;
                reply("210 OK CANCELED\r\n");
            } else if (command == "QUIT") {
                reply("231 HAPPY HACKING\r\n");
                return;
            } else {
                // Any other command, such as a SET, gets a plain success reply.
                reply("200 OK\r\n");
            }
        }
    }
}

}  // namespace lumen::testing
