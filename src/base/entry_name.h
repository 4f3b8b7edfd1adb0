// Names of playlist entries (local paths or web addresses) as they are shown and spoken.
#pragma once

#include <string>

namespace lumen {

// The text after the last slash or backslash of `entry`; the whole entry when it has neither.
std::string EntryFileName(const std::string& entry);

}  // namespace lumen
