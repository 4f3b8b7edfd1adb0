// A SampleSource decoding one local file through FFmpeg: the best audio stream, as interleaved
// float at the file's own rate and channel count, with sample-accurate seeking.
#pragma once

#include <filesystem>
#include <memory>

#include "audio/sample_source.h"

namespace lumen::audio {

// nullptr and `error` set (an ErrorCode) when the file cannot be decoded.
std::unique_ptr<SampleSource> OpenFfmpegDecoder(const std::filesystem::path& path, int& error);

}  // namespace lumen::audio
