// Handing a file or address to the desktop's default application (xdg-open).
#pragma once

#include <string>

namespace lumen::platform {

// Starts xdg-open on `target` (no shell involved). False when the target is a missing local
// file or the opener could not be started.
bool OpenWithDesktop(const std::string& target);

}  // namespace lumen::platform
