// Whole seconds as "m:ss" below an hour and "h:mm:ss" from an hour up.
#pragma once

#include <string>

namespace lumen::playback {

std::string FormatTime(double seconds);

}  // namespace lumen::playback
