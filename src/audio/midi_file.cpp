/*
 * Reads a standard MIDI file, optionally inside a RIFF RMID wrapper, and builds a tempo map from
 * it. Parse checks the MThd header and walks each MTrk chunk through ParseTrack, which collects
 * tempo meta events at their absolute ticks and records the last tick. Parse then sorts the tempos
 * into TempoPoints that carry the running time in seconds. SecondsAt and TickAt binary-search that
 * map in opposite directions. Both need a successful Parse first, because the lookups rely on a
 * point at tick 0.
 */
#include "audio/midi_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumen::audio {

namespace {

uint32_t Be32(const unsigned char* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint32_t Le32(const unsigned char* p) {
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// Variable-length quantity; false when it runs past `end`.
bool ReadVlq(const unsigned char*& p, const unsigned char* end, uint32_t* value) {
    *value = 0;
    // At most four bytes (28 bits) are read, as the format allows; a fourth byte with its
    // continuation bit set fails. For example, 81 00 decodes to 128.
    for (int i = 0; i < 4; ++i) {
        if (p >= end) return false;
        const unsigned char byte = *p++;
        *value = *value << 7 | (byte & 0x7F);
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

// The "data" chunk of a RIFF RMID file, else the input as it is.
std::string Unwrap(const std::string& file) {
    const auto* p = reinterpret_cast<const unsigned char*>(file.data());
    if (file.size() < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "RMID", 4) != 0)
        return file;
    // After "RIFF", the size and "RMID", chunks follow, each as a 4-byte id, a little-endian size
    // and a body padded to an even length.
    size_t at = 12;
    while (at + 8 <= file.size()) {
        const size_t size = Le32(p + at + 4);
        if (std::memcmp(p + at, "data", 4) == 0)
            return file.substr(at + 8, std::min<size_t>(size, file.size() - at - 8));
        // In 64 bits: a chunk size near 4 GiB must step past the end, not wrap back.
        at += 8 + size + (size & 1);
    }
    // With no data chunk the result is empty, and Parse rejects it as too short.
    return {};
}

// The tempo used until the first tempo event, as the MIDI standard defines it.
constexpr uint32_t kDefaultTempo = 500000;  // µs per quarter note: 120 beats per minute
// Longest accepted length: 24 hours.
constexpr double kMaxLengthSeconds = 24.0 * 3600;

}  // namespace

bool MidiTiming::ParseTrack(const unsigned char* p, size_t size,
                            std::vector<std::pair<int64_t, uint32_t>>* tempos) {
    const unsigned char* end = p + size;
    int64_t tick = 0;
    unsigned char status = 0;
    while (p < end) {
        uint32_t delta = 0;
        if (!ReadVlq(p, end, &delta)) return false;
        // Delta times add up in 64 bits, so long tracks cannot overflow the tick count.
        tick += delta;
        if (p >= end) return false;
        unsigned char byte = *p;
        // A status byte is consumed. Otherwise this is running status: the previous status is
        // reused, and p stays on the first data byte.
        if (byte & 0x80) {
            status = byte;
            ++p;
        } else if (status == 0) {
            return false;  // running status with nothing to run on
        }
        if (status == 0xFF) {
            if (p >= end) return false;
            const unsigned char type = *p++;
            uint32_t length = 0;
            if (!ReadVlq(p, end, &length) || length > static_cast<size_t>(end - p)) return false;
            // A tempo of 0 µs per beat has no duration to give: it is ignored.
            const uint32_t tempo = length == 3 ? uint32_t{p[0]} << 16 | p[1] << 8 | p[2] : 0;
            if (type == 0x51 && tempo > 0) tempos->emplace_back(tick, tempo);
            p += length;
            status = 0;  // meta events cancel running status
            // End of track stops the walk; any bytes after it are ignored.
            if (type == 0x2F) break;
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t length = 0;
            if (!ReadVlq(p, end, &length) || length > static_cast<size_t>(end - p)) return false;
            p += length;
            status = 0;
        } else {
            const unsigned char kind = status & 0xF0;
            // Program change and channel pressure carry one data byte; the other channel messages
            // carry two.
            const int data_bytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            if (static_cast<size_t>(end - p) < static_cast<size_t>(data_bytes)) return false;
            p += data_bytes;
        }
    }
    // Across tracks, the largest final tick is kept; Parse resets it before the first track.
    end_tick_ = std::max(end_tick_, tick);
    return true;
}

bool MidiTiming::Parse(const std::string& file, std::string* smf) {
    std::string data = Unwrap(file);
    const auto* p = reinterpret_cast<const unsigned char*>(data.data());
    // 14 bytes cover the chunk id, its length and the three 16-bit header fields.
    if (data.size() < 14 || std::memcmp(p, "MThd", 4) != 0) return false;
    const uint32_t header = Be32(p + 4);
    // A header longer than 6 bytes is allowed; the tracks start after it.
    if (header < 6 || 8 + header > data.size()) return false;
    const int tracks = p[10] << 8 | p[11];
    const int16_t division = static_cast<int16_t>(p[12] << 8 | p[13]);
    if (tracks == 0 || division == 0) return false;
    // A negative division is SMPTE timing: the high byte is minus the frame rate and the low byte
    // gives ticks per frame. For example, 0xE728 gives 25 fps × 40 = 1000 ticks per second. A rate
    // of 29 is taken as 29.97. Tempo events then have no effect.
    if (division < 0) {
        const int fps = -(division >> 8);
        const int per_frame = division & 0xFF;
        if (fps <= 0 || per_frame == 0) return false;
        smpte_seconds_per_tick_ = 1.0 / ((fps == 29 ? 29.97 : fps) * per_frame);
    } else {
        // A positive division is ticks per quarter note, so a tick's length depends on the tempo.
        division_ = division;
    }

    std::vector<std::pair<int64_t, uint32_t>> tempos;
    end_tick_ = 0;
    size_t at = 8 + header;
    int found = 0;
    // Chunks other than MTrk are skipped. The walk stops after the header's track count, and a
    // chunk that runs past the data fails the whole parse.
    while (at + 8 <= data.size() && found < tracks) {
        const uint32_t size = Be32(p + at + 4);
        // Written as a subtraction so that at + size cannot overflow; the loop condition
        // guarantees at + 8 <= data.size().
        if (size > data.size() - at - 8) return false;
        if (std::memcmp(p + at, "MTrk", 4) == 0) {
            if (!ParseTrack(p + at + 8, size, &tempos)) return false;
            ++found;
        }
        at += 8 + size_t{size};
    }
    if (found == 0) return false;

    // A stable sort keeps tempos at equal ticks in reading order, so the last one read replaces
    // the others at that tick below.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    map_.clear();
    const auto per_tick = [&](uint32_t tempo) {
        // For example, the default tempo at division 96 gives 0.5 / 96 ≈ 0.0052 s per tick.
        return smpte_seconds_per_tick_ > 0 ? smpte_seconds_per_tick_ : tempo / 1e6 / division_;
    };
    map_.push_back({0, 0, per_tick(kDefaultTempo)});
    for (const auto& [tick, tempo] : tempos) {
        const TempoPoint& last = map_.back();
        // The time at the new point is carried from the previous point; with division 96 and the
        // default tempo, a change at tick 192 lands at 1.0 s.
        const double seconds = last.seconds + (tick - last.tick) * last.seconds_per_tick;
        // A change at the same tick as the last point replaces it, including the default point at
        // tick 0; the seconds are equal either way.
        if (tick == last.tick) map_.pop_back();
        map_.push_back({tick, seconds, per_tick(tempo)});
    }
    // Events days apart (huge delta times at the slowest tempo) make no playable file.
    const double length = LengthSeconds();
    if (!std::isfinite(length) || length > kMaxLengthSeconds) return false;
    *smf = std::move(data);
    return true;
}

double MidiTiming::SecondsAt(int64_t tick) const {
    // upper_bound finds the first point after `tick`, and the one before it governs; this requires
    // tick >= 0.
    auto it = std::upper_bound(map_.begin(), map_.end(), tick,
                               [](int64_t t, const TempoPoint& point) { return t < point.tick; });
    const TempoPoint& point = *std::prev(it);
    return point.seconds + (tick - point.tick) * point.seconds_per_tick;
}

int64_t MidiTiming::TickAt(double seconds) const {
    auto it = std::upper_bound(map_.begin(), map_.end(), seconds,
                               [](double s, const TempoPoint& point) { return s < point.seconds; });
    const TempoPoint& point = *std::prev(it);
    // The small epsilon stops a quotient such as 191.9999999 from flooring one tick early; with
    // 0.5/96 s per tick, 1.0 s gives tick 192.
    return point.tick + static_cast<int64_t>(
                            std::floor((seconds - point.seconds) / point.seconds_per_tick + 1e-9));
}

}  // namespace lumen::audio
