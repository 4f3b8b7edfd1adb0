// The effect-type registry: type number -> factory. The volume effect is built in.
#include <map>
#include <mutex>

#include "audio/audio_library.h"
#include "audio/fx_types.h"
#include "audio/volume_fx.h"

namespace lumen::audio {

namespace {

// One process-wide table guarded by its own mutex. The constructor seeds the volume factory, so
// kFxVolume exists before any registration, and RegisterFxType can still replace it.
struct FxRegistry {
    std::mutex lock;
    std::map<uint32_t, FxFactory> factories;
    FxRegistry() {
        factories[kFxVolume] = [](const FxContext& context) -> std::unique_ptr<FxUnit> {
            return std::make_unique<VolumeFx>(context.sample_rate);
        };
    }
};

FxRegistry& Registry() {
    // Built on first use; a function-local static is initialised once, even when first reached
    // from several threads.
    static FxRegistry registry;
    return registry;
}

}  // namespace

void RegisterFxType(uint32_t type, FxFactory factory) {
    FxRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    // A later registration of the same type replaces the earlier factory.
    registry.factories[type] = std::move(factory);
}

std::unique_ptr<FxUnit> CreateFx(uint32_t type, const FxContext& context) {
    FxFactory factory;
    {
        FxRegistry& registry = Registry();
        std::lock_guard guard(registry.lock);
        auto it = registry.factories.find(type);
        if (it == registry.factories.end()) return nullptr;
        // The factory is copied out under the lock and called after the lock is released. A slow
        // factory therefore does not block registration, and a factory that calls RegisterFxType
        // does not deadlock on the non-recursive mutex.
        factory = it->second;
    }
    return factory(context);
}

}  // namespace lumen::audio
