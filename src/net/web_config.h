// Where the program's web requests go and how long they may take, kept in one place. The
// directory hosts are plain host names (the schemes and paths are fixed by each search); tests
// point them at servers of their own on 127.0.0.1.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace lumen::net {

inline constexpr const char* kUserAgent = "Lumenplayer/1.0";

struct DirectoryHosts {
    std::string radio_browser = "de1.api.radio-browser.info";
    std::string tune_in = "opml.radiotime.com";
    std::string iheart = "api.iheart.com";
    std::string itunes = "itunes.apple.com";
};

// The code-hosting service that publishes yt-dlp's releases: its REST API host and its web
// host, both over https on port 443.
struct CodeHosts {
    std::string api = "api.github.com";
    std::string web = "github.com";
};

struct NetLimits {
    // No request may block its thread for ever: a connection that cannot be made in this time
    // fails, and so does a transfer that moves no byte for `stall_seconds`.
    long connect_timeout_ms = 15000;
    long stall_seconds = 30;
    // Episode downloads (`DownloadUrlToFile`) use 60 s for both.
    long download_connect_timeout_ms = 60000;
    long download_stall_seconds = 60;
    // Text bodies stop growing here; the part read so far is kept.
    std::size_t text_body_cap = 16u * 1024u * 1024u;
};

// Only tests set these. Certificates are still verified, against this CA file instead of the
// system store.
struct NetTestOptions {
    std::string ca_file;
    // curl "connect to" entries, "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT".
    std::vector<std::string> connect_to;
    bool bypass_proxy = false;
};

struct WebConfig {
    DirectoryHosts hosts;
    CodeHosts code;
    NetLimits limits;
    NetTestOptions test;
};

// A copy of the current configuration (any thread).
WebConfig GetWebConfig();
void SetWebConfig(const WebConfig& config);
// Back to the defaults above.
void ResetWebConfig();

}  // namespace lumen::net
