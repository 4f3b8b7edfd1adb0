/*
 * Tells whether a screen reader is running by two separate checks. The first asks the session's
 * accessibility bus for its ScreenReaderEnabled property through D-Bus Properties.Get, with a
 * short timeout. The second scans a proc tree for an Orca process owned by the current user.
 * ScreenReaderRunning tries the process scan first and asks the bus only when no Orca process is
 * found.
 */
#include "speech/screen_reader.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/session_bus.h"

namespace lumen::speech {
namespace fs = std::filesystem;

namespace {
constexpr int kBusTimeoutMs = 300;
}

bool ScreenReaderEnabledOnAccessibilityBus() {
    const platform::VariantPtr reply = platform::CallSessionBus(
        "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.a11y.Status", "ScreenReaderEnabled"), G_VARIANT_TYPE("(v)"),
        kBusTimeoutMs);
    // No reply, whether from a missing bus or a timeout, counts as no screen reader.
    if (!reply) return false;
    GVariant* value = nullptr;
    g_variant_get(reply.get(), "(v)", &value);
    // This takes ownership of the variant unpacked from "(v)" so that it is freed on return; a
    // value that is not a boolean counts as false.
    const platform::VariantPtr owned_value(value);
    return value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
           g_variant_get_boolean(value);
}

bool OrcaProcessRunning(const fs::path& proc_root) {
    std::error_code ec;
    const uid_t me = getuid();
    // Because errors go to `ec`, an unreadable directory ends the scan with false instead of
    // throwing.
    for (fs::directory_iterator it(proc_root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only all-digit names are process directories.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // Only a screen reader of this user speaks for us.
        std::ifstream status(it->path() / "status");
        std::string line;
        bool ours = false;
        while (std::getline(status, line)) {
            if (line.rfind("Uid:", 0) == 0) {
                // This reads the first number after "Uid:"; a status file that cannot be read
                // leaves `ours` false.
                ours = std::strtoul(line.c_str() + 4, nullptr, 10) == me;
                break;
            }
        }
        if (!ours) continue;
        // Orca is a Python program: its command line names it even when comm is "python3".
        std::ifstream cmdline(it->path() / "cmdline", std::ios::binary);
        std::string args((std::istreambuf_iterator<char>(cmdline)),
                         std::istreambuf_iterator<char>());
        size_t start = 0;
        // Arguments are NUL-separated, and the first two are checked. For example,
        // "python3\0/usr/bin/orca\0" gives "python3", then "orca", which returns true.
        for (int arg = 0; arg < 2 && start < args.size(); ++arg) {
            size_t end_of_arg = args.find('\0', start);
            std::string value = args.substr(start, end_of_arg - start);
            std::string base = fs::path(value).filename().string();
            if (base == "orca") return true;
            if (end_of_arg == std::string::npos) break;
            start = end_of_arg + 1;
        }
    }
    return false;
}

bool ScreenReaderRunning() {
    return OrcaProcessRunning() || ScreenReaderEnabledOnAccessibilityBus();
}

}  // namespace lumen::speech
