// Standard MIDI files: unwrapping RIFF (.rmi) files and the tempo map that turns ticks into
// time, so that a MIDI stream knows its length and where a seek lands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumen::audio {

class MidiTiming {
public:
    // Parses `file` (a standard MIDI file, or one wrapped in RIFF RMID). On success `smf` gets
    // the standard MIDI file itself. False when the data is not a usable MIDI file.
    bool Parse(const std::string& file, std::string* smf);

    // Seconds from the start to `tick`, and the last tick at or before `seconds`.
    double SecondsAt(int64_t tick) const;
    int64_t TickAt(double seconds) const;
    // Time of the last event of the longest track.
    double LengthSeconds() const { return SecondsAt(end_tick_); }
    int64_t EndTick() const { return end_tick_; }

private:
    struct TempoPoint {
        int64_t tick = 0;
        double seconds = 0;  // time at `tick`
        double seconds_per_tick = 0;
    };
    bool ParseTrack(const unsigned char* data, size_t size,
                    std::vector<std::pair<int64_t, uint32_t>>* tempos);

    double smpte_seconds_per_tick_ = 0;  // non-zero for SMPTE time division
    int division_ = 96;
    std::vector<TempoPoint> map_;
    int64_t end_tick_ = 0;
};

}  // namespace lumen::audio
