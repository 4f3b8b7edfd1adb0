// Shared helpers of the decoding tests: where the generated media are, the signal they were
// made from, and decoding a whole source.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/file_source.h"
#include "audio/sample_source.h"

namespace lumen::audio::testing {

inline std::filesystem::path Fixture(const std::string& name) {
    return std::filesystem::path(LUMEN_AUDIO_FIXTURE_DIR) / name;
}

inline std::unique_ptr<SampleSource> OpenFixture(const std::string& name, int* error = nullptr) {
    int e = -1;
    auto source = OpenFileSource(Fixture(name), e);
    if (error != nullptr) *error = e;
    return source;
}

// The signal every fixture was made from (see make-audio-fixtures.sh).
inline double Expected(int channel, int64_t frame, int rate) {
    const double t = static_cast<double>(frame) / rate;
    return channel == 0 ? 0.5 * std::sin(2 * M_PI * (200 * t + 400 * t * t))
                        : 0.4 * std::sin(2 * M_PI * (300 * t + 300 * t * t));
}

// Every frame to the end, read in odd-sized pieces so block boundaries are exercised.
inline std::vector<float> DecodeAll(SampleSource& source, int64_t chunk = 1000) {
    const int channels = source.Format().channels;
    std::vector<float> all;
    std::vector<float> buffer(static_cast<size_t>(chunk * channels));
    for (int guard = 0; guard < 1000000; ++guard) {
        const int64_t got = source.Read(buffer.data(), chunk);
        if (got <= 0) break;
        all.insert(all.end(), buffer.begin(), buffer.begin() + got * channels);
    }
    return all;
}

}  // namespace lumen::audio::testing
