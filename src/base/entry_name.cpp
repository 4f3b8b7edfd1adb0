#include "base/entry_name.h"

namespace lumen {

std::string EntryFileName(const std::string& entry) {
    const size_t separator = entry.find_last_of("/\\");
    return separator == std::string::npos ? entry : entry.substr(separator + 1);
}

}  // namespace lumen
