/*
 * Parses a MinPHR head-related impulse response file into an HrirSet and answers direction lookups
 * and rate changes on it. ReadMinPhr loads the whole file, takes the version from its 8-byte magic
 * and hands the rest to ReadBody through a ByteReader, whose overruns only set a flag so that
 * checks can be grouped. ReadBody checks the header limits, then reads every field's ring counts,
 * every field's taps and every field's delays, and keeps only the last field. Nearest rounds a
 * direction to a stored measurement; Resampled returns a copy retimed by linear interpolation.
 */
#include "effects/hrtf_data.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace lumen::effects {

namespace {

// Bounds every count a file may declare, so the sizes ReadBody allocates stay limited.
constexpr int kMinTaps = 8, kMaxTaps = 512;
constexpr int kMaxFields = 16;
constexpr int kMinElevations = 5, kMaxElevations = 181;
constexpr int kMaxAzimuths = 360;
constexpr float kMaxDelay = 63.0f;  // frames

// Reads little-endian fields off a byte buffer; any read past the end sets `failed`.
class ByteReader {
public:
    explicit ByteReader(const std::vector<unsigned char>& bytes) : bytes_(bytes) {}
    // Reads `size` bytes (1..4) little-endian: bytes 44 AC 00 00 give 0xAC44 = 44100. After any
    // overrun every read returns 0, so callers can read on and check `failed` once.
    uint32_t Unsigned(int size) {
        if (failed || at_ + size > bytes_.size()) {
            failed = true;
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < size; ++i) v |= static_cast<uint32_t>(bytes_[at_ + i]) << (8 * i);
        at_ += static_cast<size_t>(size);
        return v;
    }
    int32_t Signed(int size) {
        const uint32_t v = Unsigned(size);
        // Sign-extends by shifting the top byte into bit 31 and back: size 2 with 0xFFFF gives -1,
        // and 0x7FFF gives 32767.
        const int shift = 32 - 8 * size;
        return static_cast<int32_t>(v << shift) >> shift;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }
    bool failed = false;

private:
    const std::vector<unsigned char>& bytes_;
    size_t at_ = 0;
};

bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
}

bool ReadBody(ByteReader& in, int version, HrirSet& set, std::string* error) {
    set.rate = in.Unsigned(4);
    int sample_bytes = 3;
    // Version 2 files carry a sample-size byte (0 for 16-bit, otherwise 24-bit); version 3 always
    // uses 24-bit samples.
    if (version == 2) sample_bytes = in.Unsigned(1) == 0 ? 2 : 3;
    const uint32_t channel_type = in.Unsigned(1);
    set.length = static_cast<int>(in.Unsigned(1));
    const int fields = static_cast<int>(in.Unsigned(1));
    // Failed reads return 0, so one check after the header covers every field read so far.
    if (in.failed) return Fail(error, "truncated header");
    if (set.rate < 8000 || set.rate > 384000) return Fail(error, "bad sample rate");
    if (channel_type > 1) return Fail(error, "bad channel type");
    set.stereo = channel_type == 1;
    if (set.length < kMinTaps || set.length > kMaxTaps) return Fail(error, "bad filter length");
    if (fields < 1 || fields > kMaxFields) return Fail(error, "bad field count");

    // Every field is read; the last (the farthest) is kept.
    std::vector<std::vector<int>> field_rings;
    for (int f = 0; f < fields; ++f) {
        in.Unsigned(2);  // distance, mm
        const int elevations = static_cast<int>(in.Unsigned(1));
        if (in.failed || elevations < kMinElevations || elevations > kMaxElevations)
            return Fail(error, "bad elevation count");
        std::vector<int> rings;
        for (int e = 0; e < elevations; ++e) {
            const int azimuths = static_cast<int>(in.Unsigned(1));
            if (in.failed || azimuths < 1 || azimuths > kMaxAzimuths)
                return Fail(error, "bad azimuth count");
            rings.push_back(azimuths);
        }
        field_rings.push_back(std::move(rings));
    }
    const int ears = set.stereo ? 2 : 1;
    // Full scale of the signed sample width: 16-bit samples are divided by 2^15, 24-bit ones by
    // 2^23.
    const float scale = sample_bytes == 2 ? 1.0f / 32768.0f : 1.0f / 8388608.0f;
    std::vector<std::vector<float>> field_taps, field_delays;
    for (const auto& rings : field_rings) {
        int count = 0;
        for (int a : rings) count += a;
        // In memory each ear of a measurement is one block of `length` taps: stereo, length 32,
        // measurement 1, right ear starts at (1·2 + 1)·32 = 96. A truncated file fills the rest
        // with zeros and is rejected after the loops.
        std::vector<float> taps(static_cast<size_t>(count) * set.length * ears);
        // Stored per measurement as tap-major pairs (left, right) in stereo files.
        for (int m = 0; m < count; ++m)
            for (int k = 0; k < set.length; ++k)
                for (int ear = 0; ear < ears; ++ear)
                    taps[(static_cast<size_t>(m) * ears + ear) * set.length + k] =
                        static_cast<float>(in.Signed(sample_bytes)) * scale;
        field_taps.push_back(std::move(taps));
    }
    for (const auto& rings : field_rings) {
        int count = 0;
        for (int a : rings) count += a;
        std::vector<float> delays(static_cast<size_t>(count) * ears);
        for (float& d : delays) {
            const uint32_t raw = in.Unsigned(1);
            // Version 2 stores delays in whole frames, version 3 in quarter frames: raw 10 gives
            // 2.5.
            d = version == 2 ? static_cast<float>(raw) : static_cast<float>(raw) / 4.0f;
            // In version 3, any raw value above 252 exceeds 63 frames and is rejected.
            if (d > kMaxDelay) return Fail(error, "delay out of range");
        }
        field_delays.push_back(std::move(delays));
    }
    if (in.failed) return Fail(error, "truncated data");
    // The data must end exactly where the last field's delays end.
    if (!in.AtEnd()) return Fail(error, "trailing data");
    set.azimuths = field_rings.back();
    set.taps = std::move(field_taps.back());
    set.delays = std::move(field_delays.back());
    // ring_start holds prefix sums of the azimuth counts: rings of 1, 8 and 16 azimuths give 0, 1
    // and 9.
    int start = 0;
    for (int a : set.azimuths) {
        set.ring_start.push_back(start);
        start += a;
    }
    return true;
}

}  // namespace

std::optional<HrirSet> ReadMinPhr(const std::filesystem::path& path, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Fail(error, "cannot open");
        return std::nullopt;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    // A file under 8 bytes gives a shorter string that matches neither magic, so the body copy
    // below never starts past the end.
    const std::string magic(bytes.begin(), bytes.begin() + std::min<size_t>(8, bytes.size()));
    int version = 0;
    if (magic == "MinPHR02") version = 2;
    if (magic == "MinPHR03") version = 3;
    if (version == 0) {
        Fail(error, "not a MinPHR file");
        return std::nullopt;
    }
    const std::vector<unsigned char> body(bytes.begin() + 8, bytes.end());
    ByteReader in(body);
    HrirSet set;
    if (!ReadBody(in, version, set, error)) return std::nullopt;
    return set;
}

void HrirSet::Nearest(float x, float y, float z, EarResponse& left, EarResponse& right) const {
    const float norm = std::sqrt(x * x + y * y + z * z);
    float elevation = 0, azimuth = 0;  // radians; azimuth clockwise from ahead
    if (norm > 1e-6f) {
        // Elevation comes from the up component, clamped against rounding beyond ±1; azimuth 0 is
        // straight ahead (-z) and +π/2 is to the right (+x).
        elevation = std::asin(std::clamp(y / norm, -1.0f, 1.0f));
        azimuth = std::atan2(x, -z);
    }
    const int rings = static_cast<int>(azimuths.size());
    // Rings are spaced evenly over -90..+90 degrees: with 19 rings, elevation 0 gives
    // round(0.5·18) = ring 9.
    const int ring = std::clamp(
        static_cast<int>(std::lround((elevation / M_PI + 0.5) * (rings - 1))), 0, rings - 1);
    const int count = azimuths[static_cast<size_t>(ring)];
    double turn = azimuth / (2 * M_PI);
    if (turn < 0) turn += 1;
    // Negative azimuths are wrapped into 0..1 of a turn, and rounding up to `count` wraps to 0:
    // turn 0.99 with 24 azimuths gives 23.76, rounded to 24, and 24 % 24 = 0.
    const int az = static_cast<int>(std::lround(turn * count)) % count;
    const int ears = stereo ? 2 : 1;
    const auto response = [&](int a, int ear) {
        const size_t m = static_cast<size_t>(ring_start[static_cast<size_t>(ring)] + a);
        return EarResponse{taps.data() + (m * ears + ear) * length,
                           delays[m * ears + static_cast<size_t>(ear)]};
    };
    left = response(az, 0);
    // The mirrored index: azimuth 6 of 24 (90° right) becomes 18 (90° left), and 0 stays 0.
    right = stereo ? response(az, 1) : response((count - az) % count, 0);
}

HrirSet HrirSet::Resampled(uint32_t new_rate) const {
    HrirSet out = *this;
    if (new_rate == rate || new_rate == 0) return out;
    const double ratio = static_cast<double>(new_rate) / rate;
    out.rate = new_rate;
    // Tap count scales with the rate ratio: 32 taps from 44.1 to 48 kHz gives ceil(32·1.0884) =
    // ceil(34.83) = 35.
    out.length = std::clamp(static_cast<int>(std::ceil(length * ratio)), kMinTaps, kMaxTaps);
    const size_t filters = taps.size() / static_cast<size_t>(length);
    out.taps.assign(filters * out.length, 0.0f);
    for (size_t f = 0; f < filters; ++f) {
        const float* from = taps.data() + f * length;
        float* to = out.taps.data() + f * out.length;
        for (int k = 0; k < out.length; ++k) {
            const double t = k / ratio;
            const int i = static_cast<int>(t);
            // Output taps that fall past the source filter's end stay zero.
            if (i >= length) break;
            const double frac = t - i;
            const double next = i + 1 < length ? from[i + 1] : 0.0;
            // Scaled so that the filter keeps its gain at the new rate.
            to[k] = static_cast<float>((from[i] * (1 - frac) + next * frac) / ratio);
        }
    }
    // Delays scale with the rate and are capped at kMaxDelay.
    for (float& d : out.delays) d = std::min(kMaxDelay, static_cast<float>(d * ratio));
    return out;
}

}  // namespace lumen::effects
