// The options of the three engines, given to them by their owner when they are made (the
// engine settings apply from the next file load). The defaults are the settings' defaults.
#pragma once

namespace lumen::tempo {

struct SoundTouchOptions {
    bool anti_alias_filter = true;
    int aa_filter_length = 32;
    bool quick_algorithm = false;
    int sequence_ms = 82;     // 0 = chosen by the library
    int seek_window_ms = 28;  // 0 = chosen by the library
    int overlap_ms = 8;
    bool prevent_click = false;
};

struct SpeedyOptions {
    bool nonlinear = true;  // speech-aware speed-up
};

struct SignalsmithOptions {
    int preset = 0;          // 0 default, 1 cheaper (other values are clamped)
    int tonality_limit = 0;  // Hz, 0 = none
};

struct EngineOptions {
    SoundTouchOptions soundtouch;
    SpeedyOptions speedy;
    SignalsmithOptions signalsmith;
};

}  // namespace lumen::tempo
