// The rows of the settings schema, in the order the keys are written to the file.
#include "store/settings_schema.h"

#include <algorithm>
#include <array>
#include <climits>

#include "base/ascii_text.h"
#include "store/effect_parameter_table.h"
#include "store/ini_document.h"
#include "store/settings.h"
#include "store/settings_row_builder.h"

namespace lumen::store {

namespace {

using namespace schema_rows;

// Indexes the effect parameter table by id: Parameter(0) is the one the Volume row is clamped to,
// and ids 4 to 37 back the DSPParams rows.
const effects::EffectParameterRow& Parameter(int id) {
    return effects::EffectParameterTable()[static_cast<size_t>(id)];
}

// A stored effect parameter: default and range from the parameter table; a missing or empty
// value leaves the parameter as it is.
template <int Id>
Row EffectParameter(const char* key, int decimals = 2) {
    // Section "DSPParams" puts the row in the effects group through GroupOf. The default and the
    // clamp bounds come from the same table entry, and Of checks Id against the size of dsp_params
    // at compile time.
    return Real("DSPParams", key, Of<&Settings::dsp_params, Id>(), Parameter(Id).default_value,
                decimals)
        .ClampTo(Parameter(Id))
        .KeepWhenEmpty();
}

// ---- Rules involving other settings ---------------------------------------------------------

void ForgetDeviceIndex(Settings& s) {
    // Runs every time DeviceName is read, so any earlier device_index is dropped whatever name was
    // found.
    s.device_index = -1;
}

// Above 100 % only when amplification is allowed.
void LimitVolumeWithoutAmplify(Settings& s) {
    // Volume has already been clamped to its parameter range. AllowAmplify comes earlier in the
    // table, so it is already read here. For example, 1.5 becomes 1.0 when amplification is off.
    if (!s.allow_amplify) s.volume = std::min(s.volume, 1.0f);
}

// A stream parameter in the cycle; else the first one in it, or Volume when none is.
void CurrentEffectInCycle(Settings& s) {
    // Indices 0 to 3 follow the Volume, Pitch, Tempo and Rate flags of the Effects section.
    const std::array<bool, 4> in_cycle = {s.cycle_volume, s.cycle_pitch, s.cycle_tempo,
                                          s.cycle_rate};
    if (s.current_effect >= 0 && s.current_effect <= 3 &&
        in_cycle[static_cast<size_t>(s.current_effect)])
        return;
    auto first = std::find(in_cycle.begin(), in_cycle.end(), true);
    // With Volume off and Pitch on, the result is 1; with no flag on it is 0.
    s.current_effect = first == in_cycle.end() ? 0 : static_cast<int>(first - in_cycle.begin());
}

// An enabled seek unit; else the first enabled one, or unit 1 when none is. The chapter unit
// (index 12) is never restored.
void CurrentSeekOnEnabledUnit(Settings& s) {
    if (s.current_seek >= 0 && s.current_seek < kSeekUnitCount &&
        s.seek_units[static_cast<size_t>(s.current_seek)])
        return;
    // The fallback is set before the search, so it stays 1 when no unit is enabled. If only unit 3
    // is enabled and the current seek is 0, the result is 3.
    s.current_seek = 1;
    auto first = std::find(s.seek_units.begin(), s.seek_units.end(), true);
    if (first != s.seek_units.end())
        s.current_seek = static_cast<int>(first - s.seek_units.begin());
}

// ---- Choices of the options dialog ----------------------------------------------------------

constexpr SettingChoice Number(const char* label, double value) {
    // Numeric choices carry no text.
    return {label, value, nullptr};
}

// The values are fractions, matching the Percent row for VolumeStep.
constexpr SettingChoice kVolumeSteps[] = {
    Number("1%", 0.01),  Number("2%", 0.02),  Number("5%", 0.05), Number("10%", 0.10),
    Number("15%", 0.15), Number("20%", 0.20), Number("25%", 0.25)};
// 0 is shown as "Off".
constexpr SettingChoice kRememberMinutes[] = {Number("Off", 0),         Number("5 minutes", 5),
                                              Number("10 minutes", 10), Number("20 minutes", 20),
                                              Number("30 minutes", 30), Number("45 minutes", 45),
                                              Number("60 minutes", 60)};
constexpr SettingChoice kBufferSizes[] = {Number("100 ms", 100),   Number("200 ms", 200),
                                          Number("300 ms", 300),   Number("500 ms", 500),
                                          Number("1000 ms", 1000), Number("2000 ms", 2000)};
constexpr SettingChoice kUpdatePeriods[] = {Number("5 ms", 5),     Number("10 ms", 10),
                                            Number("20 ms", 20),   Number("50 ms", 50),
                                            Number("100 ms", 100), Number("200 ms", 200)};
constexpr SettingChoice kTempoAlgorithms[] = {
    Number("SoundTouch (BASS_FX) - Fast, good for speech", 0),
    Number("Speedy (Google) - Nonlinear speech speedup", 1),
    Number("Signalsmith Stretch - High quality time/pitch", 2)};
constexpr SettingChoice kAaFilterLengths[] = {Number("8", 8), Number("16", 16), Number("32", 32),
                                              Number("64", 64), Number("128", 128)};
constexpr SettingChoice kInterpolations[] = {Number("Linear", 0), Number("Cubic", 1),
                                             Number("Shannon", 2)};
constexpr SettingChoice kSignalsmithPresets[] = {Number("Default (higher quality)", 0),
                                                 Number("Cheaper (lower CPU)", 1)};
constexpr SettingChoice kReverbs[] = {Number("Off", 0), Number("Freeverb (Musical)", 1),
                                      Number("DX8 (DirectX)", 2),
                                      Number("I3DL2 (Environmental)", 3)};
constexpr SettingChoice kRateSteps[] = {Number("0.01x", 0), Number("Semitone", 1)};
constexpr SettingChoice kRecordingFormats[] = {Number("WAV (lossless)", 0), Number("MP3", 1),
                                               Number("OGG Vorbis", 2),
                                               Number("FLAC (lossless)", 3)};
constexpr SettingChoice kBitrates[] = {Number("128 kbps", 128), Number("160 kbps", 160),
                                       Number("192 kbps", 192), Number("224 kbps", 224),
                                       Number("256 kbps", 256), Number("320 kbps", 320)};
// String choices: the stored text is the third field, and the value is unused.
constexpr SettingChoice kLanguages[] = {{"English", 0, "en"}, {"Français", 0, "fr"}};

// String keys are read into buffers of these many characters (terminator included).
constexpr size_t kPathChars = 260;
constexpr size_t kLongChars = 512;

using S = Settings;

// ---- The table ------------------------------------------------------------------------------

std::vector<SettingRow> BuildRows() {
    // Rows are in file order. The rows an AfterRead rule looks at come before it: AllowAmplify
    // before Volume, the four cycle flags before CurrentEffect, and the twelve seek flags before
    // CurrentSeek. Rows with Range or Choices but no Clamp, such as EQBassFreq or Bitrate, keep
    // any value that is read. YtdlpPath is written but never read. The Hotkeys row is in the group
    // that is never loaded or saved with the rest.
    return {
        Text("Playback", "DeviceName", Of<&S::device_name>(), 256).AfterRead(ForgetDeviceIndex),
        Int("Playback", "RewindOnPauseMs", Of<&S::rewind_on_pause_ms>(), 0).Clamp(0, INT_MAX),
        Bool("Playback", "AllowAmplify", Of<&S::allow_amplify>(), false),
        Bool("Playback", "RememberState", Of<&S::remember_state>(), false),
        Int("Playback", "RememberPosMinutes", Of<&S::remember_pos_minutes>(), 0)
            .Choices(kRememberMinutes),
        Bool("Playback", "BringToFront", Of<&S::bring_to_front>(), true),
        Bool("Playback", "MinimizeToTray", Of<&S::minimize_to_tray>(), true),
        Bool("Playback", "LoadFolder", Of<&S::load_folder>(), false),
        Bool("Playback", "RegisterFileTypes", Of<&S::register_file_types>(), false),
        Percent("Playback", "VolumeStep", Of<&S::volume_step>(), 0.02)
            .Clamp(0.01, 0.25)
            .Choices(kVolumeSteps),
        Bool("Playback", "ShowTitleInWindow", Of<&S::show_title_in_window>(), true),
        Percent("Playback", "Volume", Of<&S::volume>(), 1.0)
            .ClampTo(Parameter(0))
            .AfterRead(LimitVolumeWithoutAmplify),
        Real("Playback", "Pitch", Of<&S::pitch>(), 0, 1).ClampTo(Parameter(1)),
        Real("Playback", "Tempo", Of<&S::tempo>(), 0, 1).ClampTo(Parameter(2)),
        Real("Playback", "Rate", Of<&S::rate>(), 1.0, 2).ClampTo(Parameter(3)),
        Bool("Playback", "Shuffle", Of<&S::shuffle>(), false),
        Bool("Playback", "AutoAdvance", Of<&S::auto_advance>(), true),
        Int("Playback", "RepeatMode", Of<&S::repeat_mode>(), 0).ElseDefault(0, 2),
        Bool("Playback", "PlaylistFollow", Of<&S::playlist_follow>(), true),
        Bool("Playback", "CheckForUpdates", Of<&S::check_for_updates>(), true),
        Bool("Playback", "AllowMultipleInstances", Of<&S::allow_multiple_instances>(), false),

        Int("Advanced", "BufferSize", Of<&S::buffer_size_ms>(), 500)
            .Clamp(100, 5000)
            .Choices(kBufferSizes),
        Int("Advanced", "UpdatePeriod", Of<&S::update_period_ms>(), 100)
            .Clamp(5, 500)
            .Choices(kUpdatePeriods),
        Int("Advanced", "TempoAlgorithm", Of<&S::tempo_algorithm>(), 0)
            .ElseDefault(0, 2)
            .Choices(kTempoAlgorithms),
        Bool("Advanced", "LegacyVolume", Of<&S::legacy_volume>(), false),
        Bool("Advanced", "DisableBatchDelay", Of<&S::disable_batch_delay>(), false),
        Real("Advanced", "EQBassFreq", Of<&S::eq_bass_freq>(), 50, 1).Range(20, 500),
        Real("Advanced", "EQMidFreq", Of<&S::eq_mid_freq>(), 1000, 1).Range(200, 5000),
        Real("Advanced", "EQTrebleFreq", Of<&S::eq_treble_freq>(), 12000, 1).Range(2000, 20000),
        Text("Advanced", "ReleaseAddress", Of<&S::release_address>(), kLongChars,
             "https://api.github.com/repos/kestrelworkshops/Lumenplayer/releases"),

        Bool("SoundTouch", "AntiAliasFilter", Of<&S::st_anti_alias_filter>(), true),
        Int("SoundTouch", "AAFilterLength", Of<&S::st_aa_filter_length>(), 32)
            .Clamp(8, 128)
            .Choices(kAaFilterLengths),
        Bool("SoundTouch", "QuickAlgorithm", Of<&S::st_quick_algorithm>(), false),
        Int("SoundTouch", "SequenceMs", Of<&S::st_sequence_ms>(), 82).Clamp(0, 200),
        Int("SoundTouch", "SeekWindowMs", Of<&S::st_seek_window_ms>(), 28).Clamp(0, 100),
        Int("SoundTouch", "OverlapMs", Of<&S::st_overlap_ms>(), 8).Clamp(0, 50),
        Bool("SoundTouch", "PreventClick", Of<&S::st_prevent_click>(), false),
        Int("SoundTouch", "Algorithm", Of<&S::st_algorithm>(), 1)
            .Clamp(0, 2)
            .Choices(kInterpolations),

        Bool("Speedy", "NonlinearSpeedup", Of<&S::speedy_nonlinear>(), true),

        Int("Signalsmith", "Preset", Of<&S::signalsmith_preset>(), 0)
            .Clamp(0, 1)
            .Choices(kSignalsmithPresets),
        Int("Signalsmith", "TonalityLimit", Of<&S::signalsmith_tonality_limit>(), 0)
            .Clamp(0, 20000),

        Int("Effects", "ReverbAlgorithm", Of<&S::reverb_algorithm>(), 0)
            .Clamp(0, 3)
            .Choices(kReverbs),
        Bool("Effects", "Volume", Of<&S::cycle_volume>(), true),
        Bool("Effects", "Pitch", Of<&S::cycle_pitch>(), false),
        Bool("Effects", "Tempo", Of<&S::cycle_tempo>(), false),
        Bool("Effects", "Rate", Of<&S::cycle_rate>(), false),
        Int("Effects", "CurrentEffect", Of<&S::current_effect>(), 0)
            .Range(0, 3)
            .AfterRead(CurrentEffectInCycle),
        Int("Effects", "RateStepMode", Of<&S::rate_step_mode>(), 0)
            .ElseDefault(0, 1)
            .Choices(kRateSteps),

        Text("MIDI", "SoundFont", Of<&S::sound_font>(), kPathChars),
        Int("MIDI", "MaxVoices", Of<&S::max_voices>(), 128).Clamp(1, 1000),
        Bool("MIDI", "SincInterp", Of<&S::sinc_interp>(), false),

        Secret("YouTube", "ApiKey", Of<&S::api_key>(), kLongChars),
        Bool("YouTube", "VideoMode", Of<&S::video_mode>(), false),
        Text("YouTube", "YtdlpPath", Of<&S::ytdlp_path>(), kLongChars).WriteOnly(),

        Text("Downloads", "Path", Of<&S::downloads_path>(), kLongChars),
        Bool("Downloads", "OrganizeByFeed", Of<&S::organize_by_feed>(), false),

        Text("Recording", "Path", Of<&S::recording_path>(), kLongChars),
        Text("Recording", "Template", Of<&S::recording_template>(), kLongChars,
             "%Y-%m-%d_%H-%M-%S"),
        Int("Recording", "Format", Of<&S::recording_format>(), 0)
            .Clamp(0, 3)
            .Choices(kRecordingFormats),
        Int("Recording", "Bitrate", Of<&S::recording_bitrate>(), 192).Choices(kBitrates),

        Bool("Speech", "TrackChange", Of<&S::speak_track_change>(), false),
        Bool("Speech", "Volume", Of<&S::speak_volume>(), true),
        Bool("Speech", "Effect", Of<&S::speak_effect>(), true),

        Bool("Movement", "Seek1s", Of<&S::seek_units, 0>(), false),
        Bool("Movement", "Seek5s", Of<&S::seek_units, 1>(), true),
        Bool("Movement", "Seek10s", Of<&S::seek_units, 2>(), false),
        Bool("Movement", "Seek30s", Of<&S::seek_units, 3>(), false),
        Bool("Movement", "Seek1m", Of<&S::seek_units, 4>(), false),
        Bool("Movement", "Seek5m", Of<&S::seek_units, 5>(), false),
        Bool("Movement", "Seek10m", Of<&S::seek_units, 6>(), false),
        Bool("Movement", "Seek30m", Of<&S::seek_units, 7>(), false),
        Bool("Movement", "Seek1h", Of<&S::seek_units, 8>(), false),
        Bool("Movement", "Seek1t", Of<&S::seek_units, 9>(), false),
        Bool("Movement", "Seek5t", Of<&S::seek_units, 10>(), false),
        Bool("Movement", "Seek10t", Of<&S::seek_units, 11>(), false),
        Bool("Movement", "ChapterSeek", Of<&S::chapter_seek>(), true),
        Int("Movement", "CurrentSeek", Of<&S::current_seek>(), 1)
            .Range(0, kSeekUnitCount - 1)
            .AfterRead(CurrentSeekOnEnabledUnit),

        Bool("Video", "HardwareDecoding", Of<&S::hardware_decoding>(), true),
        Text("Video", "VideoOutput", Of<&S::video_output>(), 64, "gpu"),

        Text("General", "Language", Of<&S::language>(), 8).Choices(kLanguages),

        Bool("Hotkeys", "Enabled", Of<&S::hotkeys_enabled>(), true),

        Bool("DSPEffects", "Reverb", Of<&S::dsp_enabled, 0>(), false),
        Bool("DSPEffects", "Echo", Of<&S::dsp_enabled, 1>(), false),
        Bool("DSPEffects", "EQ", Of<&S::dsp_enabled, 2>(), false),
        Bool("DSPEffects", "Compressor", Of<&S::dsp_enabled, 3>(), false),
        Bool("DSPEffects", "StereoWidth", Of<&S::dsp_enabled, 4>(), false),
        Bool("DSPEffects", "CenterCancel", Of<&S::dsp_enabled, 5>(), false),
        Bool("DSPEffects", "Convolution", Of<&S::dsp_enabled, 6>(), false),
        Bool("DSPEffects", "SpatialAudio", Of<&S::dsp_enabled, 7>(), false),
        Text("DSPEffects", "ConvolutionIR", Of<&S::convolution_ir>(), kPathChars),

        EffectParameter<4>("ReverbMix"),
        EffectParameter<5>("ReverbRoom"),
        EffectParameter<6>("ReverbDamp"),
        EffectParameter<7>("DX8ReverbTime"),
        EffectParameter<8>("DX8ReverbHFRatio", 3),
        EffectParameter<9>("DX8ReverbMix"),
        EffectParameter<10>("I3DL2Room"),
        EffectParameter<11>("I3DL2DecayTime"),
        EffectParameter<12>("I3DL2Diffusion"),
        EffectParameter<13>("I3DL2Density"),
        EffectParameter<14>("EchoDelay"),
        EffectParameter<15>("EchoFeedback"),
        EffectParameter<16>("EchoMix"),
        EffectParameter<17>("EQPreamp"),
        EffectParameter<18>("EQBass"),
        EffectParameter<19>("EQMid"),
        EffectParameter<20>("EQTreble"),
        EffectParameter<21>("CompThreshold"),
        EffectParameter<22>("CompRatio"),
        EffectParameter<23>("CompAttack"),
        EffectParameter<24>("CompRelease"),
        EffectParameter<25>("CompGain"),
        EffectParameter<26>("StereoWidth"),
        EffectParameter<27>("CenterCancel"),
        EffectParameter<28>("ConvolutionMix"),
        EffectParameter<29>("ConvolutionGain"),
        EffectParameter<30>("SpatialBlend"),
        EffectParameter<31>("SpatialWidth"),
        EffectParameter<32>("SpatialRotation"),
        EffectParameter<33>("SpatialMode"),
        EffectParameter<34>("SpatialRearCenter"),
        EffectParameter<35>("SpatialX"),
        EffectParameter<36>("SpatialY"),
        EffectParameter<37>("SpatialZ"),

        TextList("RecentFiles", "File", Of<&S::recent_files>(), kRecentFileCount, kPathChars),
    };
}

}  // namespace

std::span<const SettingRow> SettingsSchema() {
    // Built once, on the first call; C++ makes this initialisation thread-safe.
    static const std::vector<SettingRow> kRows = BuildRows();
    // The span points into the static vector and stays valid for the rest of the program.
    return kRows;
}

// Linear scan comparing without regard to case; the first match wins. The key "Volume" occurs in
// Playback, Effects and Speech, so the section is what separates them: ("effects", "volume") finds
// the cycle_volume row.
const SettingRow* FindSetting(std::string_view section, std::string_view key) {
    for (const SettingRow& row : SettingsSchema())
        if (EqualsIgnoreCase(row.section, section) && EqualsIgnoreCase(row.key, key)) return &row;
    return nullptr;
}

}  // namespace lumen::store
