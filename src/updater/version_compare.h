// Comparing dotted version numbers ("1.25", "v1.26.1").
#pragma once

#include <string_view>

namespace lumen::updater {

// True when version `a` is newer than version `b`. Each is read as numbers separated by dots
// (one leading "v" or "V" skipped; reading stops at any other character), the shorter list is
// padded with zeros, and the first differing number decides. Numbers of any length compare
// correctly.
bool IsNewerVersion(std::string_view a, std::string_view b);

}  // namespace lumen::updater
