// Every user setting of the program, with its default, and how it is read from and written to
// Lumenplayer.ini. Out-of-range values are corrected when read; the corrected value reaches the
// file at the next save.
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
    // [Playback]
    std::string device_name;
    int device_index = -1;  // run time only: reset whenever DeviceName is read
    int rewind_on_pause_ms = 0;
    bool allow_amplify = false;
    bool remember_state = false;
    int remember_pos_minutes = 0;
    bool bring_to_front = true;
    bool minimize_to_tray = true;
    bool load_folder = false;
    bool register_file_types = false;
    float volume_step = 0.02f;
    bool show_title_in_window = true;
    float volume = 1.0f;
    float pitch = 0.0f;
    float tempo = 0.0f;
    float rate = 1.0f;
    bool shuffle = false;
    bool auto_advance = true;
    int repeat_mode = 0;
    bool playlist_follow = true;
    bool check_for_updates = true;
    bool allow_multiple_instances = false;

    // [Advanced]
    int buffer_size_ms = 500;
    int update_period_ms = 100;
    int tempo_algorithm = 0;
    bool legacy_volume = false;
    bool disable_batch_delay = false;
    float eq_bass_freq = 50.0f;
    float eq_mid_freq = 1000.0f;
    float eq_treble_freq = 12000.0f;

    // [SoundTouch]
    bool st_anti_alias_filter = true;
    int st_aa_filter_length = 32;
    bool st_quick_algorithm = false;
    int st_sequence_ms = 82;
    int st_seek_window_ms = 28;
    int st_overlap_ms = 8;
    bool st_prevent_click = false;
    int st_algorithm = 1;

    // [Speedy]
    bool speedy_nonlinear = true;

    // [Signalsmith]
    int signalsmith_preset = 0;
    int signalsmith_tonality_limit = 0;

    // [Effects]
    int reverb_algorithm = 0;
    bool cycle_volume = true;
    bool cycle_pitch = false;
    bool cycle_tempo = false;
    bool cycle_rate = false;
    int current_effect = 0;
    int rate_step_mode = 0;

    // [MIDI]
    std::string sound_font;
    int max_voices = 128;
    bool sinc_interp = false;

    // [YouTube]
    std::string api_key;  // in memory in the clear; protected in the file
    bool video_mode = false;
    std::string ytdlp_path;  // found afresh at every load

    // [Downloads]
    std::string downloads_path;
    bool organize_by_feed = false;

    // [Recording]
    std::string recording_path;
    std::string recording_template = "%Y-%m-%d_%H-%M-%S";
    int recording_format = 0;
    int recording_bitrate = 192;

    // [Speech]
    bool speak_track_change = false;
    bool speak_volume = true;
    bool speak_effect = true;

    // [Movement]
    std::array<bool, kSeekUnitCount> seek_units = {false, true};
    bool chapter_seek = true;
    int current_seek = 1;

    // [Video]
    bool hardware_decoding = true;
    std::string video_output = "gpu";

    // [General]
    std::string language;

    // [DSPEffects]
    std::array<bool, kDspEffectCount> dsp_enabled{};
    std::string convolution_ir;

    // [DSPParams]: values of parameters 4..37 (0..3 are the stream parameters above).
    std::array<float, effects::kEffectParameterCount> dsp_params = DefaultDspParams();

    // [RecentFiles], most recent first
    std::vector<std::string> recent_files;

    static std::array<float, effects::kEffectParameterCount> DefaultDspParams();
};

// Key names, in file order, shared with the code that shows or edits them.
extern const std::array<const char*, kSeekUnitCount> kSeekUnitKeys;
extern const std::array<const char*, kDspEffectCount> kDspEffectKeys;
// DSPParams key of parameter id (4..37).
const char* DspParamKey(int id);

// Reads sections Playback, Advanced, SoundTouch, Speedy, Signalsmith, Effects, MIDI, YouTube,
// Downloads, Recording, Speech, Movement, Video and General, correcting values as it goes.
// The yt-dlp path is not read: the caller detects it afresh.
void ReadMainSettings(const IniDocument& ini, Settings& settings);
// Reads DSPEffects, DSPParams and RecentFiles.
void ReadEffectSettings(const IniDocument& ini, Settings& settings);
// Writes every key that ReadMainSettings and ReadEffectSettings read (YtdlpPath as well),
// RecentFiles emptied first and rewritten from the list.
void WriteSettings(const Settings& settings, IniDocument& ini);

// The C library's atof on a value of at most 31 characters, independent of the locale; a
// value that is not a finite number reads as 0.
float ParseReal(std::string_view text);
// printf("%.Nf") independent of the locale.
std::string FormatReal(double value, int decimals);

}  // namespace lumen::store
