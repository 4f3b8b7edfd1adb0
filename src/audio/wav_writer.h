// PCM WAV files written as sound arrives. The header's sizes stay 0 until Finish fixes them
// up, so a file cut short never claims more than it holds.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "audio/encoder.h"

namespace lumen::audio {

class WavWriter final : public EncoderSink {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter() override;  // finishes a file still open

    // 16-bit integer samples, or 32-bit float ones. An error code (kErrorCreate).
    int Open(const std::filesystem::path& path, int sample_rate, int channels, bool pcm16);
    bool Write(const float* frames, int64_t count) override;
    bool Finish() override;

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    bool WriteHeader(uint64_t data_bytes);

    std::unique_ptr<std::FILE, FileCloser> file_;
    int sample_rate_ = 0;
    int channels_ = 0;
    bool pcm16_ = true;
    uint64_t data_bytes_ = 0;
    bool failed_ = false;
    std::vector<unsigned char> buffer_;
};

}  // namespace lumen::audio
