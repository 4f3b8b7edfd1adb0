// Every user setting of the program, and how Lumenplayer.ini is read and written. Each member
// below is one row (or one row per element) of the settings schema (settings_schema.cpp),
// which holds its key, default, range and correction; out-of-range values are corrected when
// read, and the corrected value reaches the file at the next save.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "store/effect_parameter_table.h"
#include "store/ini_document.h"

namespace lumen::store {

inline constexpr int kSeekUnitCount = 12;  // Seek1s .. Seek10t
inline constexpr int kDspEffectCount = 8;  // Reverb .. SpatialAudio
inline constexpr int kRecentFileCount = 10;

struct Settings {
    // Every member at its default from the schema.
    Settings();

    // [Playback]
    std::string device_name;
    int device_index = -1;  // run time only: reset whenever DeviceName is read
    int rewind_on_pause_ms{};
    bool allow_amplify{};
    bool remember_state{};
    int remember_pos_minutes{};
    bool bring_to_front{};
    bool minimize_to_tray{};
    bool load_folder{};
    bool register_file_types{};
    float volume_step{};
    bool show_title_in_window{};
    float volume{};
    float pitch{};
    float tempo{};
    float rate{};
    bool shuffle{};
    bool auto_advance{};
    int repeat_mode{};
    bool playlist_follow{};
    bool check_for_updates{};
    bool allow_multiple_instances{};

    // [Advanced]
    int buffer_size_ms{};
    int update_period_ms{};
    int tempo_algorithm{};
    bool legacy_volume{};
    bool disable_batch_delay{};
    float eq_bass_freq{};
    float eq_mid_freq{};
    float eq_treble_freq{};
    std::string release_address;  // the release list the updater asks (tests, mirrors)

    // [SoundTouch]
    bool st_anti_alias_filter{};
    int st_aa_filter_length{};
    bool st_quick_algorithm{};
    int st_sequence_ms{};
    int st_seek_window_ms{};
    int st_overlap_ms{};
    bool st_prevent_click{};
    int st_algorithm{};

    // [Speedy]
    bool speedy_nonlinear{};

    // [Signalsmith]
    int signalsmith_preset{};
    int signalsmith_tonality_limit{};

    // [Effects]
    int reverb_algorithm{};
    bool cycle_volume{};
    bool cycle_pitch{};
    bool cycle_tempo{};
    bool cycle_rate{};
    int current_effect{};
    int rate_step_mode{};

    // [MIDI]
    std::string sound_font;
    int max_voices{};
    bool sinc_interp{};

    // [YouTube]
    std::string api_key;  // in memory in the clear; protected in the file
    bool video_mode{};
    std::string ytdlp_path;  // found afresh at every load

    // [Downloads]
    std::string downloads_path;
    bool organize_by_feed{};

    // [Recording]
    std::string recording_path;
    std::string recording_template;
    int recording_format{};
    int recording_bitrate{};

    // [Speech]
    bool speak_track_change{};
    bool speak_volume{};
    bool speak_effect{};

    // [Movement]
    std::array<bool, kSeekUnitCount> seek_units{};
    bool chapter_seek{};
    int current_seek{};

    // [Video]
    bool hardware_decoding{};
    std::string video_output;

    // [General]
    std::string language;

    // [Hotkeys], read and written by the hotkeys themselves
    bool hotkeys_enabled{};

    // [DSPEffects]
    std::array<bool, kDspEffectCount> dsp_enabled{};
    std::string convolution_ir;

    // [DSPParams]: values of parameters 4..37 (0..3 are the stream parameters above).
    std::array<float, effects::kEffectParameterCount> dsp_params = DefaultDspParams();

    // [RecentFiles], most recent first
    std::vector<std::string> recent_files;

    static std::array<float, effects::kEffectParameterCount> DefaultDspParams();
};

// DSPParams key of parameter id (4..37); "" for any other id.
const char* DspParamKey(int id);

// Reads the rows of the main group (sections Playback, Advanced, SoundTouch, Speedy,
// Signalsmith, Effects, MIDI, YouTube, Downloads, Recording, Speech, Movement, Video and
// General), correcting values as it goes. The yt-dlp path is not read: the caller detects it
// afresh.
void ReadMainSettings(const IniDocument& ini, Settings& settings);
// Reads the rows of the effects group: DSPEffects, DSPParams and RecentFiles.
void ReadEffectSettings(const IniDocument& ini, Settings& settings);
// Writes the rows of both groups in schema order (YtdlpPath as well), RecentFiles emptied
// first and rewritten from the list. Sections kept by their own module are left alone.
void WriteSettings(const Settings& settings, IniDocument& ini);

// The C library's atof on a value of at most 31 characters, independent of the locale; a
// value that is not a finite number reads as 0.
float ParseReal(std::string_view text);
// printf("%.Nf") independent of the locale.
std::string FormatReal(double value, int decimals);

}  // namespace lumen::store
