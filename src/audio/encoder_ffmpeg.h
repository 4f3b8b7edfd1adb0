// MP3 (LAME), OGG Vorbis and FLAC files written through FFmpeg's encoders and muxers.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "audio/encoder.h"

namespace lumen::audio {

enum class EncodedFormat { kMp3, kOgg, kFlac };

// `options` in the command-line style of each encoder: MP3 "--preset cbr N", "-b N", "--abr N",
// "-V Q"; OGG "--bitrate N", "-b N", "-q Q"; FLAC "-0".."-8". nullptr and `error` set on
// failure (kErrorCodec when the encoder is missing, kErrorCreate, kErrorIllegalParam,
// kErrorFormat); no file is left behind then.
std::unique_ptr<EncoderSink> OpenFfmpegEncoder(EncodedFormat format, const std::string& options,
                                               const std::filesystem::path& path, int sample_rate,
                                               int channels, int& error);

// Tests: acts as if the FFmpeg encoder `codec_name` ("libmp3lame" …) were not installed.
void HideEncoderForTesting(const std::string& codec_name, bool hidden);

}  // namespace lumen::audio
