// Decoding local files (every format FFmpeg decodes here) into a SampleSource.
#pragma once

#include <filesystem>
#include <memory>

#include "audio/sample_source.h"

namespace lumen::audio {

// Opens `path` for decoding. On failure returns nullptr and sets `error` to one of
// kErrorFileOpen (missing or unreadable file), kErrorFileForm (not a format we know),
// kErrorCodec (known format whose decoder is missing), kErrorFormat (sample format that cannot
// be converted) or kErrorMemory; an empty file, or one without audio, is kErrorFileForm.
std::unique_ptr<SampleSource> OpenFileSource(const std::filesystem::path& path, int& error);

}  // namespace lumen::audio
