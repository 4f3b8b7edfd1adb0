// Measured head-related impulse responses read from a MinPHR data file (the format of OpenAL
// Soft's HRTF data sets, versions 02 and 03): per elevation ring, azimuths evenly spaced
// clockwise from straight ahead, a minimum-phase filter and an onset delay per ear.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumen::effects {

// One ear's response to one measured direction.
struct EarResponse {
    const float* taps = nullptr;  // `length` coefficients
    float delay = 0;              // onset delay in frames
};

struct HrirSet {
    uint32_t rate = 0;
    int length = 0;  // taps per filter
    // Elevation rings from -90 to +90 degrees, evenly spaced; azimuth count and first
    // measurement of each.
    std::vector<int> azimuths;
    std::vector<int> ring_start;
    // Per measurement: `length` taps for the left ear, then (when `stereo`) for the right.
    std::vector<float> taps;
    std::vector<float> delays;  // per measurement: left, then right when `stereo`
    bool stereo = false;

    int Measurements() const {
        return ring_start.empty() ? 0 : ring_start.back() + azimuths.back();
    }
    // The measurement nearest to the direction (x right, y up, -z ahead; need not be unit
    // length; the zero vector counts as ahead), for the left and the right ear. A mono set
    // gives the right ear the left ear's response at the mirrored azimuth.
    void Nearest(float x, float y, float z, EarResponse& left, EarResponse& right) const;
    // The same set at another sample rate (taps and delays resampled linearly).
    HrirSet Resampled(uint32_t rate) const;
};

// Reads a data file; nullopt with `error` set when it cannot be read or is malformed. Every
// count and the file size are checked here, so that lookups need no checks.
std::optional<HrirSet> ReadMinPhr(const std::filesystem::path& path, std::string* error);

}  // namespace lumen::effects
