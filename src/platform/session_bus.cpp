/*
 * Makes one blocking D-Bus method call on the session bus and returns the reply as an owned
 * GVariant, or null on any failure.
 */
#include "platform/session_bus.h"

#include <cstdlib>

namespace lumen::platform {

VariantPtr CallSessionBus(const char* service, const char* path, const char* interface,
                          const char* method, GVariant* args, const GVariantType* reply_type,
                          int timeout_ms) {
    // Owned here from the start, so that it is released on every way out.
    const VariantPtr owned_args(args != nullptr ? g_variant_ref_sink(args) : nullptr);
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Without a bus address no connection is attempted.
    if (bus == nullptr || bus[0] == '\0') return nullptr;
    GError* error = nullptr;
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (connection == nullptr) {
        g_clear_error(&error);
        return nullptr;
    }
    // A null reply, on error or time-out, becomes an empty VariantPtr.
    GVariant* reply = g_dbus_connection_call_sync(
        connection, service, path, interface, method, owned_args.get(), reply_type,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms, nullptr, &error);
    // g_bus_get_sync gives a reference to a shared connection; only that reference is dropped.
    g_object_unref(connection);
    g_clear_error(&error);
    return VariantPtr(reply);
}

}  // namespace lumen::platform
