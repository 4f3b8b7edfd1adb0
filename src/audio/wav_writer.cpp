/*
 * Writes a WAV file as sound arrives. Open writes a 44-byte header with zero sizes, and each Write
 * converts floats to little-endian 16-bit PCM or raw float bits and appends them. Finish, also run
 * by the destructor, rewrites the header with the final data size and closes the file. After one
 * failed write, every later write is refused.
 */
#include "audio/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/audio_error.h"

namespace lumen::audio {

namespace {

// The RIFF sizes are 32-bit: a longer recording stops growing its data there.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

// Writes little-endian, as RIFF needs; only the low 16 bits of v are kept.
void Put16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

}  // namespace

WavWriter::~WavWriter() {
    if (file_) Finish();
}

int WavWriter::Open(const std::filesystem::path& path, int sample_rate, int channels, bool pcm16) {
    if (sample_rate <= 0 || channels <= 0 || channels > 32) return kErrorFormat;
    sample_rate_ = sample_rate;
    channels_ = channels;
    pcm16_ = pcm16;
    file_.reset(std::fopen(path.c_str(), "wb"));
    if (!file_) return kErrorCreate;
    // A file whose header cannot be written is removed rather than left half-made.
    if (!WriteHeader(0)) {
        file_.reset();
        std::error_code ec;
        std::filesystem::remove(path, ec);
        return kErrorCreate;
    }
    return kOk;
}

bool WavWriter::WriteHeader(uint64_t data_bytes) {
    const uint32_t bytes = static_cast<uint32_t>(std::min(data_bytes, kMaxDataBytes));
    const uint32_t sample_bytes = pcm16_ ? 2 : 4;
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    // The 36 counts the RIFF chunk's bytes besides the data: "WAVE", the 24-byte fmt chunk and the
    // data chunk's 8-byte header.
    Put32(h + 4, 36 + bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, pcm16_ ? 1 : 3);  // PCM, or IEEE float
    Put16(h + 22, static_cast<uint32_t>(channels_));
    Put32(h + 24, static_cast<uint32_t>(sample_rate_));
    Put32(h + 28, static_cast<uint32_t>(sample_rate_) * channels_ * sample_bytes);
    Put16(h + 32, static_cast<uint32_t>(channels_) * sample_bytes);
    Put16(h + 34, sample_bytes * 8);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, bytes);
    return std::fseek(file_.get(), 0, SEEK_SET) == 0 && std::fwrite(h, 1, 44, file_.get()) == 44;
}

bool WavWriter::Write(const float* frames, int64_t count) {
    if (!file_ || failed_) return false;
    const size_t samples = static_cast<size_t>(count) * channels_;
    const size_t sample_bytes = pcm16_ ? 2 : 4;
    size_t bytes = samples * sample_bytes;
    if (data_bytes_ + bytes > kMaxDataBytes) {
        // Trims to whole frames so the file never ends mid-frame: with 10 bytes left and 4-byte
        // stereo 16-bit frames, 8 are kept.
        bytes = static_cast<size_t>((kMaxDataBytes - data_bytes_) / (channels_ * sample_bytes)) *
                channels_ * sample_bytes;
    }
    buffer_.resize(bytes);
    for (size_t i = 0; i < bytes / sample_bytes; ++i) {
        if (pcm16_) {
            // Clamping first keeps out-of-range floats from wrapping around in the int16 cast.
            const float v = std::clamp(frames[i], -1.0f, 1.0f) * 32767.0f;
            Put16(&buffer_[i * 2], static_cast<uint16_t>(static_cast<int16_t>(std::lrint(v))));
        } else {
            uint32_t bits = 0;
            std::memcpy(&bits, &frames[i], 4);
            Put32(&buffer_[i * 4], bits);
        }
    }
    if (bytes > 0 && std::fwrite(buffer_.data(), 1, bytes, file_.get()) != bytes) {
        failed_ = true;
        return false;
    }
    data_bytes_ += bytes;
    return true;
}

bool WavWriter::Finish() {
    if (!file_) return false;
    bool ok = std::fflush(file_.get()) == 0 && WriteHeader(data_bytes_);
    // release hands the FILE to fclose so the deleter does not close it again, and a failed close
    // still makes the result false.
    ok = std::fclose(file_.release()) == 0 && ok;
    return ok && !failed_;
}

}  // namespace lumen::audio
