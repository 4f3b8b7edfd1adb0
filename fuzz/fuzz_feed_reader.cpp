// libFuzzer entry: podcast feeds, HTML descriptions and chapter documents.
#include <cstddef>
#include <cstdint>

#include "scanner_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumen::fuzz::RunFeedScanners(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
