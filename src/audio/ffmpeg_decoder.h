// A SampleSource decoding one local file through FFmpeg: the best audio stream, as interleaved
// float at the file's own rate and channel count, with sample-accurate seeking.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "audio/sample_source.h"

struct AVFormatContext;

namespace lumen::audio {

// nullptr and `error` set (an ErrorCode) when the file cannot be decoded.
std::unique_ptr<SampleSource> OpenFfmpegDecoder(const std::filesystem::path& path, int& error);

// What to open when the input is not a plain local file (network streams).
struct DecoderInput {
    std::string url;
    // Demuxer and protocol options (user agent, time-outs ...), given at every (re)open.
    std::map<std::string, std::string> options;
    // Protocol options for every connection the demuxer makes, the parts of a playlist (HLS)
    // included (certificate checks).
    std::map<std::string, std::string> nested_options;
    // FFmpeg's interrupt callback: non-zero aborts a blocking read or connect.
    int (*interrupt)(void*) = nullptr;
    void* interrupt_opaque = nullptr;
    // Called on the decoding thread after each (re)open and after each packet read, so that
    // the caller can pick up protocol state (ICY headers, in-band titles).
    std::function<void(AVFormatContext*)> on_open;
    std::function<void(AVFormatContext*)> on_packet;
};

// As above for `input`. When the demuxer itself could not be opened, `open_av_error` receives
// FFmpeg's error (so that network failures can be told apart); otherwise it is left at 0.
std::unique_ptr<SampleSource> OpenFfmpegDecoder(DecoderInput input, int& error, int* open_av_error);

}  // namespace lumen::audio
