// A small HTTP/1.1 server on 127.0.0.1 for the web tests: plain or TLS (with the test
// certificate made at build time), one thread per connection, one request per connection
// ("Connection: close"). Handlers are matched by path (without the query).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lumen::testing {

struct HttpRequestRecord {
    std::string method;
    std::string target;  // path and query as sent
    std::string path;    // without the query
    std::vector<std::pair<std::string, std::string>> headers;
    // Every value of a header (name compared without letter case).
    std::vector<std::string> HeaderValues(const std::string& name) const;
    std::string Header(const std::string& name) const;  // first value or empty
};

struct HttpReply {
    enum class Mode {
        kNormal,
        kNeverAnswer,         // read the request, then say nothing until the server stops
        kStallAfterHeaders,   // send the headers and `stall_after_bytes` of the body, then wait
        kCloseWithoutAnswer,  // read the request and hang up
    };
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    Mode mode = Mode::kNormal;
    std::size_t stall_after_bytes = 0;

    static HttpReply Text(std::string body, std::string content_type = "text/plain");
    static HttpReply Redirect(int status, std::string location);
};

using HttpHandler = std::function<HttpReply(const HttpRequestRecord&)>;

class TestHttpServer {
public:
    enum class Kind { kPlain, kTls };
    explicit TestHttpServer(Kind kind = Kind::kPlain);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT".
    std::string BaseUrl() const;

    void Route(const std::string& path, HttpHandler handler);
    void Serve(const std::string& path, HttpReply reply);
    std::vector<HttpRequestRecord> Requests() const;
    int ConnectionCount() const { return connections_.load(); }

    // Files made by the build (tests/net/make-test-certs.sh).
    static std::string CaFile();

private:
    struct Connection;
    void AcceptLoop();
    void Handle(int fd);

    Kind kind_;
    int listen_fd_ = -1;
    int port_ = 0;
    void* ssl_context_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::map<std::string, HttpHandler> routes_;
    std::vector<HttpRequestRecord> requests_;
    std::vector<int> open_fds_;
    std::vector<std::thread> workers_;
    std::thread accept_thread_;
};

}  // namespace lumen::testing
