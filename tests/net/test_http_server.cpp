#include "net/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include "base/ascii_text.h"
#include "support/loopback_listener.h"

namespace lumen::testing {
namespace {

// Any status not listed gets the phrase Status, so the status line stays well formed.
const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Plain socket or TLS session, the same two calls.
class Stream {
public:
    // The TLS handshake runs here; a failure clears ok_, so Handle reads nothing and the
    // destructor frees the session without a shutdown.
    Stream(int fd, SSL_CTX* context) : fd_(fd) {
        if (context != nullptr) {
            ssl_ = SSL_new(context);
            SSL_set_fd(ssl_, fd);
            if (SSL_accept(ssl_) != 1) ok_ = false;
        }
    }
    ~Stream() {
        if (ssl_ != nullptr) {
            if (ok_) SSL_shutdown(ssl_);
            SSL_free(ssl_);
        }
    }
    bool ok() const { return ok_; }
    // Returns the bytes read, or 0 or less on close, error or time-out; the 10-second receive
    // time-out set in AcceptLoop bounds each plain read.
    long Read(char* buffer, int size) {
        if (ssl_ != nullptr) return SSL_read(ssl_, buffer, size);
        return ::recv(fd_, buffer, static_cast<size_t>(size), 0);
    }
    // Loops because one send or SSL_write may take only part of the data; MSG_NOSIGNAL keeps a
    // plain socket whose peer hung up from raising a signal.
    bool Write(std::string_view data) {
        while (!data.empty()) {
            long n = ssl_ != nullptr ? SSL_write(ssl_, data.data(), static_cast<int>(data.size()))
                                     : ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

private:
    int fd_;
    SSL* ssl_ = nullptr;
    bool ok_ = true;
};

}  // namespace

// Names compare ignoring case, and every matching value is kept in arrival order, so a header sent
// twice, like the two Accept lines, yields two values.
std::vector<std::string> HttpRequestRecord::HeaderValues(const std::string& name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        if (EqualsIgnoreCase(key, name)) values.push_back(value);
    }
    return values;
}

// Gives the first value, or an empty string when the header is absent, so absent and empty look
// the same.
std::string HttpRequestRecord::Header(const std::string& name) const {
    const auto values = HeaderValues(name);
    return values.empty() ? std::string() : values.front();
}

// Adds the Content-Type header; the status is left at its default, and callers set another
// afterwards.
HttpReply HttpReply::Text(std::string body, std::string content_type) {
    HttpReply reply;
    reply.body = std::move(body);
    reply.headers.emplace_back("Content-Type", std::move(content_type));
    return reply;
}

// The Location is sent as given, so it may be relative; the short body gives the redirect a body
// of its own.
HttpReply HttpReply::Redirect(int status, std::string location) {
    HttpReply reply;
    reply.status = status;
    reply.headers.emplace_back("Location", std::move(location));
    reply.body = "moved";
    return reply;
}

std::string TestHttpServer::CaFile() {
    return std::string(LUMEN_TEST_CERT_DIR) + "/ca.pem";
}

// Ignoring SIGPIPE is process-wide. The certificate is loaded and the socket opened before the
// thread starts, so a throw leaves no thread running.
TestHttpServer::TestHttpServer(Kind kind) : kind_(kind) {
    // A client that hangs up while we write must not end the test binary.
    std::signal(SIGPIPE, SIG_IGN);
    if (kind_ == Kind::kTls) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        const std::string dir = LUMEN_TEST_CERT_DIR;
        if (context == nullptr ||
            SSL_CTX_use_certificate_chain_file(context, (dir + "/server.pem").c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(context, (dir + "/server.key").c_str(), SSL_FILETYPE_PEM) !=
                1) {
            throw std::runtime_error("test certificate missing");
        }
        ssl_context_ = context;
    }
    listen_fd_ = ListenOnLoopback(64, &port_);
    if (listen_fd_ < 0) throw std::runtime_error("cannot listen on 127.0.0.1");
    // Started last, once listen_fd_, port_ and ssl_context_ are set, since AcceptLoop and Handle
    // read them.
    accept_thread_ = std::thread([this] { AcceptLoop(); });
}

// Shutting down open sockets under the lock makes blocked reads in Handle return; the notify wakes
// handlers held in wait_for_stop.
TestHttpServer::~TestHttpServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
    }
    stopped_.notify_all();
    ::shutdown(listen_fd_, SHUT_RDWR);
    // The 200 ms poll in AcceptLoop lets this join finish soon after stopping_ is set; the
    // listening socket is closed only after the join.
    accept_thread_.join();
    ::close(listen_fd_);
    // After the accept thread has ended no worker can be added, so the swapped list is complete;
    // the joins run outside the lock because each Handle takes mutex_ at its end.
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        workers.swap(workers_);
    }
    for (std::thread& worker : workers) worker.join();
    // Freed last, after every worker has freed its session made from it.
    if (ssl_context_ != nullptr) SSL_CTX_free(static_cast<SSL_CTX*>(ssl_context_));
}

std::string TestHttpServer::BaseUrl() const {
    return std::string(kind_ == Kind::kTls ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(port_);
}

void TestHttpServer::Route(const std::string& path, HttpHandler handler) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
}

void TestHttpServer::Serve(const std::string& path, HttpReply reply) {
    Route(path, [reply](const HttpRequestRecord&) { return reply; });
}

std::vector<HttpRequestRecord> TestHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// The poll time-out makes the loop recheck stopping_ even when no client connects.
void TestHttpServer::AcceptLoop() {
    while (!stopping_) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // A connection accepted during shutdown is closed instead of being given a worker.
        if (stopping_) {
            ::close(fd);
            break;
        }
        ++connections_;
        timeval timeout{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        // The socket is listed in open_fds_ under the same lock that adds its worker, so the
        // destructor's shutdown pass always sees it.
        std::lock_guard lock(mutex_);
        open_fds_.push_back(fd);
        workers_.emplace_back([this, fd] { Handle(fd); });
    }
}

void TestHttpServer::Handle(int fd) {
    {
        // Inner scope so the Stream, and any TLS session, is destroyed before the socket is closed
        // below.
        Stream stream(fd, static_cast<SSL_CTX*>(ssl_context_));
        std::string head;
        char buffer[4096];
        // Reads until the blank line ending the head or 64 KiB; a request body is never read.
        while (stream.ok() && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            const long n = stream.Read(buffer, sizeof buffer);
            if (n <= 0) break;
            head.append(buffer, static_cast<size_t>(n));
        }
        const std::size_t end = head.find("\r\n\r\n");
        // Only a complete head gets an answer; otherwise the connection is just closed.
        if (stream.ok() && end != std::string::npos) {
            HttpRequestRecord request;
            // The first line is split at its first two spaces into method and target; path drops
            // any query, so routes match on the path alone.
            std::size_t line_end = head.find("\r\n");
            const std::string first = head.substr(0, line_end);
            const std::size_t sp1 = first.find(' ');
            const std::size_t sp2 = first.find(' ', sp1 + 1);
            request.method = first.substr(0, sp1);
            request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
            request.path = request.target.substr(0, request.target.find('?'));
            std::size_t pos = line_end + 2;
            while (pos < end) {
                const std::size_t next = head.find("\r\n", pos);
                const std::string line = head.substr(pos, next - pos);
                // Headers split at the first colon with leading spaces trimmed; lines without a
                // colon are skipped.
                const std::size_t colon = line.find(':');
                if (colon != std::string::npos) {
                    std::string value = line.substr(colon + 1);
                    value.erase(0, value.find_first_not_of(' '));
                    request.headers.emplace_back(line.substr(0, colon), value);
                }
                pos = next + 2;
            }
            HttpHandler handler;
            {
                std::lock_guard lock(mutex_);
                // The request is recorded before the handler runs, so Requests() sees it even when
                // the reply is held back; the cancel test's thread waits on that.
                requests_.push_back(request);
                auto it = routes_.find(request.path);
                if (it != routes_.end()) handler = it->second;
            }
            HttpReply reply;
            if (handler) {
                // The handler is copied out under the lock and called without it.
                reply = handler(request);
            } else {
                reply = HttpReply::Text("<html><body>Not Found</body></html>", "text/html");
                reply.status = 404;
            }
            auto wait_for_stop = [this] {
                std::unique_lock lock(mutex_);
                stopped_.wait(lock, [this] { return stopping_.load(); });
            };
            // kNeverAnswer sends nothing and holds the connection until shutdown;
            // kCloseWithoutAnswer sends nothing and closes.
            if (reply.mode == HttpReply::Mode::kNeverAnswer) {
                wait_for_stop();
            } else if (reply.mode != HttpReply::Mode::kCloseWithoutAnswer) {
                std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " +
                                  Reason(reply.status) + "\r\n";
                for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
                // Content-Length is always the full body size, also when the body is cut short or
                // not sent.
                out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
                out += "Connection: close\r\n\r\n";
                if (reply.mode == HttpReply::Mode::kStallAfterHeaders) {
                    // With body "partial body that never ends" (28 bytes) and stall_after_bytes 7,
                    // the head says 28 but only "partial" is sent before the hold.
                    out.append(reply.body, 0, std::min(reply.stall_after_bytes, reply.body.size()));
                    stream.Write(out);
                    wait_for_stop();
                } else if (request.method != "HEAD") {
                    out += reply.body;
                    stream.Write(out);
                } else {
                    stream.Write(out);
                }
            }
        }
    }
    std::lock_guard lock(mutex_);
    // The socket leaves open_fds_ before it is closed, so the destructor never shuts down a
    // descriptor number that has been reused.
    open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
    ::close(fd);
}

}  // namespace lumen::testing
