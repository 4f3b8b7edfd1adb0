// A speech-dispatcher stand-in on a Unix socket of the test's own: it speaks just enough of
// the SSIP protocol for libspeechd and records every message it is asked to speak.
#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumen::testing {

class FakeSpeechDispatcher {
public:
    explicit FakeSpeechDispatcher(std::filesystem::path socket_path);
    ~FakeSpeechDispatcher();

    // "unix_socket:<path>", for SPEECHD_ADDRESS.
    std::string Address() const { return "unix_socket:" + socket_path_.string(); }
    std::vector<std::string> Spoken() const;
    int Cancels() const { return cancels_.load(); }
    // What the client asked for, in order: commands in upper case ("CANCEL ALL",
    // "SET SELF PRIORITY TEXT"), each message as "SPEAK <text>"; the name and id exchange left
    // out.
    std::vector<std::string> Commands() const;

private:
    void Serve();
    void Converse(int client);

    std::filesystem::path socket_path_;
    int listener_ = -1;
    std::atomic<bool> quit_{false};
    std::atomic<int> cancels_{0};
    mutable std::mutex lock_;
    std::vector<std::string> spoken_;
    std::vector<std::string> commands_;
    std::thread thread_;
};

}  // namespace lumen::testing
