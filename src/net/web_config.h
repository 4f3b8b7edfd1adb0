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
    std::string radioBrowser = "de1.api.radio-browser.info";
    std::string tuneIn = "opml.radiotime.com";
    std::string iHeart = "api.iheart.com";
    std::string iTunes = "itunes.apple.com";
};

struct NetLimits {
    // No request may block its thread for ever: a connection that cannot be made in this time
    // fails, and so does a transfer that moves no byte for `stallSeconds`.
    long connectTimeoutMs = 15000;
    long stallSeconds = 30;
    // Episode downloads (`DownloadUrlToFile`) use 60 s for both.
    long downloadConnectTimeoutMs = 60000;
    long downloadStallSeconds = 60;
    // Text bodies stop growing here; the part read so far is kept.
    std::size_t textBodyCap = 16u * 1024u * 1024u;
};

// Only tests set these. Certificates are still verified, against this CA file instead of the
// system store.
struct NetTestOptions {
    std::string caFile;
    // curl "connect to" entries, "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT".
    std::vector<std::string> connectTo;
    bool bypassProxy = false;
};

struct WebConfig {
    DirectoryHosts hosts;
    NetLimits limits;
    NetTestOptions test;
};

// A copy of the current configuration (any thread).
WebConfig GetWebConfig();
void SetWebConfig(const WebConfig& config);
// Back to the defaults above.
void ResetWebConfig();

}  // namespace lumen::net
