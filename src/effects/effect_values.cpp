/*
 * Keeps one atomic float per effect parameter, filled with each table row's default on first use;
 * out-of-range ids read as 0 and are ignored on write.
 */
#include "effects/effect_values.h"

#include <array>
#include <atomic>

#include "store/effect_parameter_table.h"

namespace lumen::effects {
namespace {

using ValueStore = std::array<std::atomic<float>, kEffectParameterCount>;

ValueStore& Store() {
    static ValueStore store;
    // The lambda runs once, on the first call from any thread, because initialisation of a
    // function-local static is synchronised.
    static const bool kInitialised = [] {
        for (const auto& row : EffectParameterTable()) store[row.id].store(row.default_value);
        return true;
    }();
    (void)kInitialised;
    return store;
}

}  // namespace

float EffectValue(int id) {
    if (id < 0 || id >= kEffectParameterCount) return 0.0f;
    return Store()[static_cast<size_t>(id)].load(std::memory_order_relaxed);
}

void StoreEffectValue(int id, float value) {
    if (id < 0 || id >= kEffectParameterCount) return;
    Store()[static_cast<size_t>(id)].store(value);
}

}  // namespace lumen::effects
