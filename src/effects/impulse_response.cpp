// Loading an impulse response: the file is decoded whole by the audio library (any format its
// decoder reads) as float samples.
#include <vector>

#include "audio/audio_library.h"
#include "effects/convolver.h"

namespace lumen::effects {

namespace {

// Frees the decode stream however the loading ends.
class DecodeStream {
public:
    explicit DecodeStream(const std::filesystem::path& path)
        : handle_(audio::CreateFileStream(
              path, audio::kUnicode | audio::kStreamDecode | audio::kSampleFloat)) {}
    ~DecodeStream() {
        if (handle_ != 0) audio::StreamFree(handle_);
    }
    DecodeStream(const DecodeStream&) = delete;
    DecodeStream& operator=(const DecodeStream&) = delete;
    audio::Handle Get() const { return handle_; }

private:
    audio::Handle handle_;
};

}  // namespace

bool LoadImpulseResponse(const std::filesystem::path& path) {
    DecodeStream stream(path);
    if (stream.Get() == 0) return false;
    audio::ChannelInfo info;
    if (!audio::ChannelGetInfo(stream.Get(), &info) || info.channels == 0) return false;
    const int64_t bytes = audio::ChannelGetLength(stream.Get());
    if (bytes < 1 || bytes > Convolver::kMaxResponseBytes) return false;
    const int64_t frame_bytes = static_cast<int64_t>(info.channels) * sizeof(float);
    const int64_t frames = bytes / frame_bytes;
    if (frames < 1) return false;
    std::vector<float> samples(static_cast<size_t>(frames * info.channels));
    const uint32_t want = static_cast<uint32_t>(frames * frame_bytes);
    // The decoder may hand the data out in pieces; read until the length or the end.
    uint32_t got = 0;
    while (got < want) {
        const int32_t n =
            audio::ChannelGetData(stream.Get(), reinterpret_cast<char*>(samples.data()) + got,
                                  (want - got) | audio::kDataFloat);
        if (n <= 0) break;  // -1 at the end (or on a read error)
        got += static_cast<uint32_t>(n);
    }
    const size_t read_frames = got / frame_bytes;
    if (read_frames == 0) return false;
    std::vector<float> left(read_frames), right;
    if (info.channels >= 2) right.resize(read_frames);
    for (size_t i = 0; i < read_frames; ++i) {
        left[i] = samples[i * info.channels];
        if (info.channels >= 2) right[i] = samples[i * info.channels + 1];
    }
    return GetConvolver()->SetResponse(left, right, info.freq, info.channels, path);
}

}  // namespace lumen::effects
