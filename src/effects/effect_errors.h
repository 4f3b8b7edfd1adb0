// How a stage that cannot start tells the user: the owner of the interface installs a handler
// that shows a message box; without one the error is only logged.
#pragma once

#include <functional>
#include <string>

namespace lumen::effects {

using EffectErrorHandler = std::function<void(const std::string& caption, const std::string& text)>;

void SetEffectErrorHandler(EffectErrorHandler handler);
// `caption` and `text` are already in the interface language. Main thread.
void ReportEffectError(const std::string& caption, const std::string& text);

}  // namespace lumen::effects
