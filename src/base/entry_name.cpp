/*
 * Splits playlist entries at their last slash or backslash to get the file name and extension, and
 * tests the scheme prefix of web addresses.
 */
#include "base/entry_name.h"

#include "base/ascii_text.h"

namespace lumen {

std::string EntryFileName(const std::string& entry) {
    const size_t separator = entry.find_last_of("/\\");
    return separator == std::string::npos ? entry : entry.substr(separator + 1);
}

std::string EntryExtension(std::string_view entry) {
    const size_t dot = entry.rfind('.');
    const size_t separator = entry.find_last_of("/\\");
    // A dot before the last separator belongs to a folder name: "a.b/c" has no extension.
    if (dot == std::string_view::npos || (separator != std::string_view::npos && dot < separator))
        return {};
    return AsciiLower(entry.substr(dot));
}

bool IsWebAddress(std::string_view entry) {
    return StartsWithIgnoreCase(entry, "http://") || StartsWithIgnoreCase(entry, "https://") ||
           StartsWithIgnoreCase(entry, "ftp://");
}

}  // namespace lumen
