// Small real media for tests: a 16-bit PCM WAV file holding a sine tone.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumen::testing {

// Interleaved 16-bit samples as a PCM WAV file.
inline void WritePcm16Wav(const std::filesystem::path& path, int rate, int channels,
                          const std::vector<int16_t>& samples) {
    // Each sample takes two bytes, so the data chunk holds samples × 2 bytes; RIFF chunk sizes are
    // 32-bit fields, hence the cast.
    const auto data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Both helpers write the value's bytes in host order, and WAV fields are little-endian, so the
    // header is right only on a little-endian host.
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: 4 bytes of "WAVE", 24 of fmt chunk, 8 of
    // data header (36), plus the samples.
    u32(36 + data_bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    // A fmt chunk of 16 bytes with format tag 1, plain PCM.
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(static_cast<uint32_t>(rate));
    // Byte rate is rate × channels × 2; at 8000 Hz mono that is 16000 bytes a second.
    u32(static_cast<uint32_t>(rate * channels * 2));
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(data_bytes);
    out.write(reinterpret_cast<const char*>(samples.data()),
              static_cast<std::streamsize>(data_bytes));
}

// Interleaved float samples (-1..1) as a 16-bit PCM WAV file.
inline void WriteFloatsAsPcm16Wav(const std::filesystem::path& path, int rate, int channels,
                                  const std::vector<float>& samples) {
    std::vector<int16_t> pcm;
    pcm.reserve(samples.size());
    // Scaling by 32767 and rounding maps 1.0 to 32767 and -1.0 to -32767.
    for (float s : samples) pcm.push_back(static_cast<int16_t>(std::lround(s * 32767)));
    WritePcm16Wav(path, rate, channels, pcm);
}

inline void WriteSineWav(const std::filesystem::path& path, double seconds, int rate = 8000,
                         int channels = 1, double frequency = 440.0) {
    // The parent folder is made first so that the output stream can open the file.
    std::filesystem::create_directories(path.parent_path());
    // The frame count truncates: 0.5 s at 8000 Hz gives 4000 frames.
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t sample = static_cast<int16_t>(
            8000.0 * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate));
        for (int c = 0; c < channels; ++c) samples.push_back(sample);
    }
    WritePcm16Wav(path, rate, channels, samples);
}

}  // namespace lumen::testing
