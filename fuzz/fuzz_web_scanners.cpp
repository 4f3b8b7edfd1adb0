// libFuzzer entry: station directories, playlists, podcast search and OPML scanning.
#include <cstddef>
#include <cstdint>

#include "scanner_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumen::fuzz::RunDirectoryScanners(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
