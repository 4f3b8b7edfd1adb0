/*
 * Logs each effect error, then passes caption and text to the installed handler, if any; the
 * handler sits in a function-local static that SetEffectErrorHandler replaces.
 */
#include "effects/effect_errors.h"

#include "base/log.h"

namespace lumen::effects {

namespace {

EffectErrorHandler& Handler() {
    static EffectErrorHandler handler;
    return handler;
}

}  // namespace

void SetEffectErrorHandler(EffectErrorHandler handler) {
    Handler() = std::move(handler);
}

void ReportEffectError(const std::string& caption, const std::string& text) {
    Log("EFFECTS", caption + ": " + text);
    if (Handler()) Handler()(caption, text);
}

}  // namespace lumen::effects
