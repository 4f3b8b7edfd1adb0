// One method call on the user's D-Bus session bus, for the short questions the program asks
// the desktop (is a Secret Service running, is a screen reader on).
#pragma once

#include <gio/gio.h>

#include <memory>

namespace lumen::platform {

struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// Calls `method` and returns its reply, of type `reply_type`. Null when no session bus is set
// or it cannot be reached, the call fails, or no answer comes within `timeout_ms`. A service
// that is not running is never started for the call (no bus activation). `args` may be a
// floating value (g_variant_new): it is consumed.
VariantPtr CallSessionBus(const char* service, const char* path, const char* interface,
                          const char* method, GVariant* args, const GVariantType* reply_type,
                          int timeout_ms);

}  // namespace lumen::platform
