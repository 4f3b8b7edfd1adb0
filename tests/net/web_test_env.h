// Web tests run against two servers of their own on 127.0.0.1: one plain, one https with the
// test certificate. The directory hosts get names under .test that curl is told to connect to
// those servers (port 80 to the plain one, 443 to the https one), so the program's URLs stay
// exactly as they are built. Time-outs are short; the configuration is reset afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "net/test_http_server.h"
#include "net/web_config.h"

namespace lumen::testing {

class WebTestEnv {
public:
    WebTestEnv() : http(TestHttpServer::Kind::kPlain), https(TestHttpServer::Kind::kTls) {
        net::WebConfig config;
        config.hosts.radio_browser = "radio-browser.test";
        config.hosts.tune_in = "tunein.test";
        config.hosts.iheart = "iheart.test";
        config.hosts.itunes = "itunes.test";
        config.limits.connect_timeout_ms = 3000;
        config.limits.stall_seconds = 1;
        config.limits.download_connect_timeout_ms = 3000;
        config.limits.download_stall_seconds = 1;
        config.test.ca_file = TestHttpServer::CaFile();
        config.test.bypass_proxy = true;
        for (const char* name : {"radio-browser.test", "tunein.test", "iheart.test", "itunes.test",
                                 "feeds.test", "release.test", "cdn.test"}) {
            config.test.connect_to.push_back(std::string(name) +
                                             ":443:127.0.0.1:" + std::to_string(https.port()));
            config.test.connect_to.push_back(std::string(name) +
                                             ":80:127.0.0.1:" + std::to_string(http.port()));
        }
        net::SetWebConfig(config);
    }
    ~WebTestEnv() { net::ResetWebConfig(); }
    WebTestEnv(const WebTestEnv&) = delete;
    WebTestEnv& operator=(const WebTestEnv&) = delete;

    // Changes a limit for one test.
    template <typename Change>
    void Adjust(Change change) {
        net::WebConfig config = net::GetWebConfig();
        change(config);
        net::SetWebConfig(config);
    }

    TestHttpServer http;
    TestHttpServer https;
};

inline std::string WebFixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(LUMEN_WEB_FIXTURE_DIR) / name, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace lumen::testing
