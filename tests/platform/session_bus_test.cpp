/*
 * Exercises CallSessionBus, which sends a method call on the session bus and returns the reply, or
 * null when none comes back. The NameHasOwner helper turns that reply into 1, 0 or -1, so that "no
 * reply" can be told apart from a real "no". The first test covers an unset address, an empty one
 * and a socket path with nothing behind it. The second starts a private dbus-daemon and points
 * DBUS_SESSION_BUS_ADDRESS at it, so real answers can be checked. At the end the shared connection
 * is closed explicitly, while the daemon is still alive and its address is still set.
 */
#include "platform/session_bus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/process.h"
#include "support/temp_folder.h"

namespace lumen::platform {
namespace {
using lumen::testing::ScopedEnv;
using lumen::testing::TempFolder;

// 1 when the bus says `name` has an owner, 0 when it says not, -1 when no reply came.
int NameHasOwner(const char* name) {
    // The bus daemon's own NameHasOwner method is asked, with a (b) reply type and a 2000 timeout.
    const VariantPtr reply =
        CallSessionBus("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                       "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), 2000);
    if (!reply) return -1;
    gboolean owned = FALSE;
    g_variant_get(reply.get(), "(b)", &owned);
    return owned == TRUE ? 1 : 0;
}

TEST(SessionBusTest, NoReplyWithoutAReachableBus) {
    TempFolder folder;
    // A socket path inside an empty temporary folder, so connecting to it has to fail.
    const std::string missing = "unix:path=" + (folder.path() / "no-bus").string();
    const struct {
        const char* address;
        const char* why;
    } cases[] = {
        {nullptr, "no session bus set"},
        {"", "an empty address"},
        {missing.c_str(), "nothing listens there"},
    };
    for (const auto& c : cases) {
        // Each case sets the bus address, or leaves it unset for nullptr, only for the length of
        // one loop pass.
        ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", c.address);
        EXPECT_EQ(NameHasOwner("org.freedesktop.DBus"), -1) << c.why;
    }
}

TEST(SessionBusTest, AsksARealBus) {
    TempFolder folder;
    const auto address_file = folder.path() / "address";
    // With --print-address=1 the daemon writes its address to stdout, and the Process helper sends
    // that into address_file.
    lumen::testing::Process daemon(
        {"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, {}, address_file);
    std::string address;
    // Polls until the file holds a first line that begins with "unix:", which is how the address
    // the daemon prints begins.
    ASSERT_TRUE(lumen::testing::WaitFor([&] {
        std::ifstream in(address_file);
        return std::getline(in, address) && address.rfind("unix:", 0) == 0;
    })) << "dbus-daemon did not start";
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address.c_str());

    EXPECT_EQ(NameHasOwner("org.freedesktop.DBus"), 1);
    // A well-formed name that nobody owns gives a definite 0, not -1.
    EXPECT_EQ(NameHasOwner("org.lumenplayer.Nobody"), 0);
    const VariantPtr reply =
        CallSessionBus("org.lumenplayer.Nobody", "/org/lumenplayer/Nobody",
                       "org.lumenplayer.Nobody", "Ping", nullptr, nullptr, 2000);
    // A call to a name with no owner fails and yields null, not an empty reply.
    EXPECT_EQ(reply, nullptr) << "a name nobody owns gives no reply";

    // The shared connection must not end this process when its bus goes away.
    GDBusConnection* shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(shared, nullptr);
    // GLib bus connections exit the process on close by default; this is turned off before the
    // close.
    g_dbus_connection_set_exit_on_close(shared, FALSE);
    g_dbus_connection_close_sync(shared, nullptr, nullptr);
    // g_bus_get_sync handed out a reference, which is dropped here.
    g_object_unref(shared);
}

}  // namespace
}  // namespace lumen::platform
