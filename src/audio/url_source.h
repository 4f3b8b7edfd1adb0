// Network streams (http, https, HLS) read through FFmpeg on a thread of their own into a
// buffer of decoded sound that the stream reads from.
#pragma once

#include <string>

namespace lumen::audio {

// The library's error code for a failure to open `url`: FFmpeg's error, and whether our own
// time-out cut the wait short.
int UrlOpenError(int av_error, bool timed_out, const std::string& url);

}  // namespace lumen::audio
