// What one text request went through, for the report shown when a feed cannot be loaded.
#pragma once

#include <cstdint>
#include <string>

namespace lumen::net {

struct FetchDiagnostics {
    std::uint32_t status = 0;      // HTTP status; 0 when no response was received
    std::uint32_t error_code = 0;  // libcurl code of the step that failed; 0 when none failed
    std::string error_text;        // libcurl's message for it, or the scheme message
    std::uint64_t bytes_received = 0;
    std::int32_t item_tags = 0;           // set by the feed reader
    std::int32_t episodes_extracted = 0;  // set by the feed reader
    std::string preview;                  // first 400 bytes of the body
};

}  // namespace lumen::net
