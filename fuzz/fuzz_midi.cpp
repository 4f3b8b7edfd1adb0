// libFuzzer entry: see parser_driver.h.
#include <cstddef>
#include <cstdint>

#include "parser_driver.h"

// Each input goes to RunMidi, which returns early on unparsable bytes and aborts on broken
// invariants.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lumen::fuzz::RunMidi(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
