// A live radio on 127.0.0.1: answers every request with headers that give no length, then
// sends the same MP3 frames over and over until it is destroyed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include "support/loopback_listener.h"

namespace lumen::testing {

class LiveRadioServer {
public:
    explicit LiveRadioServer(std::string frames) : frames_(std::move(frames)) {
        listen_fd_ = lumen::testing::ListenOnLoopback(8, &port_);
        thread_ = std::thread([this] { Run(); });
    }
    ~LiveRadioServer() {
        stopping_ = true;
        thread_.join();
        for (std::thread& t : clients_) t.join();
        close(listen_fd_);
    }
    LiveRadioServer(const LiveRadioServer&) = delete;
    LiveRadioServer& operator=(const LiveRadioServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/live"; }

private:
    void Run() {
        while (!stopping_) {
            pollfd ready{listen_fd_, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0) continue;
            const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) clients_.emplace_back([this, fd] { Serve(fd); });
        }
    }
    void Serve(int fd) {
        char request[4096];
        (void)recv(fd, request, sizeof request, 0);
        const std::string head =
            "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\nicy-name: Lumen Live\r\n\r\n";
        bool open = send(fd, head.data(), head.size(), MSG_NOSIGNAL) >= 0;
        // About real time (16 KB/s at 128 kbps), a little faster so the player never starves.
        for (size_t at = 0; open && !stopping_;) {
            const size_t n = std::min<size_t>(4096, frames_.size() - at);
            open = send(fd, frames_.data() + at, n, MSG_NOSIGNAL) >= 0;
            at = (at + n) % frames_.size();
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        close(fd);
    }

    std::string frames_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::vector<std::thread> clients_;
};

}  // namespace lumen::testing
