#include "net/web_config.h"

#include <mutex>

namespace lumen::net {
namespace {

std::mutex& ConfigMutex() {
    static std::mutex mutex;
    return mutex;
}

// Never destroyed: detached workers may still read it while the process exits.
WebConfig& Config() {
    static WebConfig* config = new WebConfig();
    return *config;
}

}  // namespace

WebConfig GetWebConfig() {
    std::lock_guard lock(ConfigMutex());
    return Config();
}

void SetWebConfig(const WebConfig& config) {
    std::lock_guard lock(ConfigMutex());
    Config() = config;
}

void ResetWebConfig() {
    SetWebConfig(WebConfig{});
}

}  // namespace lumen::net
