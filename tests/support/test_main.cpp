// Test entry point: every test binary runs with HOME and the XDG folders pointing into a
// private temporary folder, so no test can read or write the real home, and with no session
// bus, so no test talks to a real keyring, and with SDL's silent audio driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/secret_store.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "lumen-home-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 2;
    const fs::path home = pattern;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Sound goes to SDL's silent real-time driver: tests never need (or use) a sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    lumen::platform::SetSecretServiceAllowed(false);

    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();

    std::error_code ec;
    fs::remove_all(home, ec);
    return result;
}
