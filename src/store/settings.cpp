#include "store/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/secret_store.h"

namespace lumen::store {

const std::array<const char*, kSeekUnitCount> kSeekUnitKeys = {
    "Seek1s",  "Seek5s",  "Seek10s", "Seek30s", "Seek1m", "Seek5m",
    "Seek10m", "Seek30m", "Seek1h",  "Seek1t",  "Seek5t", "Seek10t"};

const std::array<const char*, kDspEffectCount> kDspEffectKeys = {
    "Reverb",      "Echo",         "EQ",          "Compressor",
    "StereoWidth", "CenterCancel", "Convolution", "SpatialAudio"};

namespace {

constexpr std::array<const char*, effects::kEffectParameterCount - effects::kFirstDspParameter>
    kDspParamKeys = {"ReverbMix",
                     "ReverbRoom",
                     "ReverbDamp",
                     "DX8ReverbTime",
                     "DX8ReverbHFRatio",
                     "DX8ReverbMix",
                     "I3DL2Room",
                     "I3DL2DecayTime",
                     "I3DL2Diffusion",
                     "I3DL2Density",
                     "EchoDelay",
                     "EchoFeedback",
                     "EchoMix",
                     "EQPreamp",
                     "EQBass",
                     "EQMid",
                     "EQTreble",
                     "CompThreshold",
                     "CompRatio",
                     "CompAttack",
                     "CompRelease",
                     "CompGain",
                     "StereoWidth",
                     "CenterCancel",
                     "ConvolutionMix",
                     "ConvolutionGain",
                     "SpatialBlend",
                     "SpatialWidth",
                     "SpatialRotation",
                     "SpatialMode",
                     "SpatialRearCenter",
                     "SpatialX",
                     "SpatialY",
                     "SpatialZ"};

constexpr int kDx8HfRatioId = 8;
constexpr const char* kApiKeySecretName = "YouTube/ApiKey";

// String keys are read into fixed buffers of this many characters (terminator included).
constexpr size_t kPathChars = 260;
constexpr size_t kLongChars = 512;

bool ReadBool(const IniDocument& ini, const char* section, const char* key, bool fallback) {
    return ini.GetInt(section, key, fallback ? 1 : 0) != 0;
}

float ReadReal(const IniDocument& ini, const char* section, const char* key, const char* fallback) {
    return ParseReal(ini.GetString(section, key, fallback, 32));
}

float ReadPercent(const IniDocument& ini, const char* section, const char* key, int fallback) {
    return static_cast<float>(ini.GetInt(section, key, fallback)) / 100.0f;
}

// a..b, else d
int InRangeOr(int value, int low, int high, int fallback) {
    return value < low || value > high ? fallback : value;
}

std::string Bool(bool value) {
    return value ? "1" : "0";
}
std::string Int(int value) {
    return std::to_string(value);
}
std::string Percent(float fraction) {
    return std::to_string(static_cast<int>(fraction * 100.0f + 0.5f));
}

}  // namespace

std::array<float, effects::kEffectParameterCount> Settings::DefaultDspParams() {
    std::array<float, effects::kEffectParameterCount> values{};
    for (const auto& row : effects::EffectParameterTable())
        values[static_cast<size_t>(row.id)] = row.default_value;
    return values;
}

const char* DspParamKey(int id) {
    if (id < effects::kFirstDspParameter || id >= effects::kEffectParameterCount) return "";
    return kDspParamKeys[static_cast<size_t>(id - effects::kFirstDspParameter)];
}

float ParseReal(std::string_view text) {
    text = text.substr(0, 31);
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\f' || text[i] == '\v'))
        ++i;
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0.0;
    auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (result.ec != std::errc() || !std::isfinite(value)) return 0.0f;
    // Values beyond float range would become infinite; they are clamped by every caller anyway.
    value = std::clamp(value, -3.0e38, 3.0e38);
    return static_cast<float>(value);
}

std::string FormatReal(double value, int decimals) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return "0";
    std::string text(buffer, result.ptr);
    // printf prints a rounded negative zero as "-0.0"; keep that, it reads back as 0 all the same.
    return text;
}

void ReadMainSettings(const IniDocument& ini, Settings& s) {
    // [Playback]
    s.device_name = ini.GetString("Playback", "DeviceName", "", 256);
    s.device_index = -1;
    s.rewind_on_pause_ms = std::max(0, ini.GetInt("Playback", "RewindOnPauseMs", 0));
    s.allow_amplify = ReadBool(ini, "Playback", "AllowAmplify", false);
    s.remember_state = ReadBool(ini, "Playback", "RememberState", false);
    s.remember_pos_minutes = ini.GetInt("Playback", "RememberPosMinutes", 0);
    s.bring_to_front = ReadBool(ini, "Playback", "BringToFront", true);
    s.minimize_to_tray = ReadBool(ini, "Playback", "MinimizeToTray", true);
    s.load_folder = ReadBool(ini, "Playback", "LoadFolder", false);
    s.register_file_types = ReadBool(ini, "Playback", "RegisterFileTypes", false);
    s.volume_step = std::clamp(ReadPercent(ini, "Playback", "VolumeStep", 2), 0.01f, 0.25f);
    s.show_title_in_window = ReadBool(ini, "Playback", "ShowTitleInWindow", true);
    const float max_volume = s.allow_amplify ? 4.0f : 1.0f;
    s.volume = std::clamp(ReadPercent(ini, "Playback", "Volume", 100), 0.0f, max_volume);
    s.pitch = std::clamp(ReadReal(ini, "Playback", "Pitch", "0"), -12.0f, 12.0f);
    s.tempo = std::clamp(ReadReal(ini, "Playback", "Tempo", "0"), -75.0f, 200.0f);
    s.rate = std::clamp(ReadReal(ini, "Playback", "Rate", "1.0"), 0.25f, 4.0f);
    s.shuffle = ReadBool(ini, "Playback", "Shuffle", false);
    s.auto_advance = ReadBool(ini, "Playback", "AutoAdvance", true);
    s.repeat_mode = InRangeOr(ini.GetInt("Playback", "RepeatMode", 0), 0, 2, 0);
    s.playlist_follow = ReadBool(ini, "Playback", "PlaylistFollow", true);
    s.check_for_updates = ReadBool(ini, "Playback", "CheckForUpdates", true);
    s.allow_multiple_instances = ReadBool(ini, "Playback", "AllowMultipleInstances", false);

    // [Advanced]
    s.buffer_size_ms = std::clamp(ini.GetInt("Advanced", "BufferSize", 500), 100, 5000);
    s.update_period_ms = std::clamp(ini.GetInt("Advanced", "UpdatePeriod", 100), 5, 500);
    s.tempo_algorithm = InRangeOr(ini.GetInt("Advanced", "TempoAlgorithm", 0), 0, 2, 0);
    s.legacy_volume = ReadBool(ini, "Advanced", "LegacyVolume", false);
    s.disable_batch_delay = ReadBool(ini, "Advanced", "DisableBatchDelay", false);
    s.eq_bass_freq = ReadReal(ini, "Advanced", "EQBassFreq", "50");
    s.eq_mid_freq = ReadReal(ini, "Advanced", "EQMidFreq", "1000");
    s.eq_treble_freq = ReadReal(ini, "Advanced", "EQTrebleFreq", "12000");

    // [SoundTouch]
    s.st_anti_alias_filter = ReadBool(ini, "SoundTouch", "AntiAliasFilter", true);
    s.st_aa_filter_length = std::clamp(ini.GetInt("SoundTouch", "AAFilterLength", 32), 8, 128);
    s.st_quick_algorithm = ReadBool(ini, "SoundTouch", "QuickAlgorithm", false);
    s.st_sequence_ms = std::clamp(ini.GetInt("SoundTouch", "SequenceMs", 82), 0, 200);
    s.st_seek_window_ms = std::clamp(ini.GetInt("SoundTouch", "SeekWindowMs", 28), 0, 100);
    s.st_overlap_ms = std::clamp(ini.GetInt("SoundTouch", "OverlapMs", 8), 0, 50);
    s.st_prevent_click = ReadBool(ini, "SoundTouch", "PreventClick", false);
    s.st_algorithm = std::clamp(ini.GetInt("SoundTouch", "Algorithm", 1), 0, 2);

    // [Speedy], [Signalsmith]
    s.speedy_nonlinear = ReadBool(ini, "Speedy", "NonlinearSpeedup", true);
    s.signalsmith_preset = std::clamp(ini.GetInt("Signalsmith", "Preset", 0), 0, 1);
    s.signalsmith_tonality_limit =
        std::clamp(ini.GetInt("Signalsmith", "TonalityLimit", 0), 0, 20000);

    // [Effects]
    s.reverb_algorithm = std::clamp(ini.GetInt("Effects", "ReverbAlgorithm", 0), 0, 3);
    s.cycle_volume = ReadBool(ini, "Effects", "Volume", true);
    s.cycle_pitch = ReadBool(ini, "Effects", "Pitch", false);
    s.cycle_tempo = ReadBool(ini, "Effects", "Tempo", false);
    s.cycle_rate = ReadBool(ini, "Effects", "Rate", false);
    const std::array<bool, 4> in_cycle = {s.cycle_volume, s.cycle_pitch, s.cycle_tempo,
                                          s.cycle_rate};
    s.current_effect = ini.GetInt("Effects", "CurrentEffect", 0);
    if (s.current_effect < 0 || s.current_effect > 3 ||
        !in_cycle[static_cast<size_t>(s.current_effect)]) {
        auto first = std::find(in_cycle.begin(), in_cycle.end(), true);
        s.current_effect = first == in_cycle.end() ? 0 : static_cast<int>(first - in_cycle.begin());
    }
    s.rate_step_mode = InRangeOr(ini.GetInt("Effects", "RateStepMode", 0), 0, 1, 0);

    // [MIDI]
    s.sound_font = ini.GetString("MIDI", "SoundFont", "", kPathChars);
    s.max_voices = std::clamp(ini.GetInt("MIDI", "MaxVoices", 128), 1, 1000);
    s.sinc_interp = ReadBool(ini, "MIDI", "SincInterp", false);

    // [YouTube]: the key may be in the clear (typed by hand) or protected.
    std::string stored_key = ini.GetString("YouTube", "ApiKey", "", kLongChars * 4);
    s.api_key = platform::UnprotectSecret(kApiKeySecretName, stored_key);
    s.api_key = CutToChars(s.api_key, kLongChars - 1);
    s.video_mode = ReadBool(ini, "YouTube", "VideoMode", false);

    // [Downloads]
    s.downloads_path = ini.GetString("Downloads", "Path", "", kLongChars);
    s.organize_by_feed = ReadBool(ini, "Downloads", "OrganizeByFeed", false);

    // [Recording]
    s.recording_path = ini.GetString("Recording", "Path", "", kLongChars);
    s.recording_template = ini.GetString("Recording", "Template", "%Y-%m-%d_%H-%M-%S", kLongChars);
    s.recording_format = std::clamp(ini.GetInt("Recording", "Format", 0), 0, 3);
    s.recording_bitrate = ini.GetInt("Recording", "Bitrate", 192);

    // [Speech]
    s.speak_track_change = ReadBool(ini, "Speech", "TrackChange", false);
    s.speak_volume = ReadBool(ini, "Speech", "Volume", true);
    s.speak_effect = ReadBool(ini, "Speech", "Effect", true);

    // [Movement]
    for (int i = 0; i < kSeekUnitCount; ++i)
        s.seek_units[static_cast<size_t>(i)] = ReadBool(ini, "Movement", kSeekUnitKeys[i], i == 1);
    s.chapter_seek = ReadBool(ini, "Movement", "ChapterSeek", true);
    s.current_seek = ini.GetInt("Movement", "CurrentSeek", 1);
    if (s.current_seek < 0 || s.current_seek >= kSeekUnitCount ||
        !s.seek_units[static_cast<size_t>(s.current_seek)]) {
        s.current_seek = 1;
        auto first = std::find(s.seek_units.begin(), s.seek_units.end(), true);
        if (first != s.seek_units.end())
            s.current_seek = static_cast<int>(first - s.seek_units.begin());
    }

    // [Video]
    s.hardware_decoding = ReadBool(ini, "Video", "HardwareDecoding", true);
    s.video_output = ini.GetString("Video", "VideoOutput", "gpu", 64);

    // [General]
    s.language = ini.GetString("General", "Language", "", 8);
}

void ReadEffectSettings(const IniDocument& ini, Settings& s) {
    for (int i = 0; i < kDspEffectCount; ++i)
        s.dsp_enabled[static_cast<size_t>(i)] =
            ReadBool(ini, "DSPEffects", kDspEffectKeys[i], false);
    s.convolution_ir = ini.GetString("DSPEffects", "ConvolutionIR", "", kPathChars);

    for (int id = effects::kFirstDspParameter; id < effects::kEffectParameterCount; ++id) {
        std::string value = ini.GetString("DSPParams", DspParamKey(id), "", 32);
        // Missing and empty both leave the parameter as it is.
        if (value.empty()) continue;
        s.dsp_params[static_cast<size_t>(id)] = effects::ClampEffectParameter(id, ParseReal(value));
    }

    s.recent_files.clear();
    for (int i = 0; i < kRecentFileCount; ++i) {
        std::string file = ini.GetString("RecentFiles", "File" + std::to_string(i), "", kPathChars);
        if (!file.empty()) s.recent_files.push_back(std::move(file));
    }
}

void WriteSettings(const Settings& s, IniDocument& ini) {
    ini.Set("Playback", "DeviceName", s.device_name);
    ini.Set("Playback", "RewindOnPauseMs", Int(s.rewind_on_pause_ms));
    ini.Set("Playback", "AllowAmplify", Bool(s.allow_amplify));
    ini.Set("Playback", "RememberState", Bool(s.remember_state));
    ini.Set("Playback", "RememberPosMinutes", Int(s.remember_pos_minutes));
    ini.Set("Playback", "BringToFront", Bool(s.bring_to_front));
    ini.Set("Playback", "MinimizeToTray", Bool(s.minimize_to_tray));
    ini.Set("Playback", "LoadFolder", Bool(s.load_folder));
    ini.Set("Playback", "RegisterFileTypes", Bool(s.register_file_types));
    ini.Set("Playback", "VolumeStep", Percent(s.volume_step));
    ini.Set("Playback", "ShowTitleInWindow", Bool(s.show_title_in_window));
    ini.Set("Playback", "Volume", Percent(s.volume));
    ini.Set("Playback", "Pitch", FormatReal(s.pitch, 1));
    ini.Set("Playback", "Tempo", FormatReal(s.tempo, 1));
    ini.Set("Playback", "Rate", FormatReal(s.rate, 2));
    ini.Set("Playback", "Shuffle", Bool(s.shuffle));
    ini.Set("Playback", "AutoAdvance", Bool(s.auto_advance));
    ini.Set("Playback", "RepeatMode", Int(s.repeat_mode));
    ini.Set("Playback", "PlaylistFollow", Bool(s.playlist_follow));
    ini.Set("Playback", "CheckForUpdates", Bool(s.check_for_updates));
    ini.Set("Playback", "AllowMultipleInstances", Bool(s.allow_multiple_instances));

    ini.Set("Advanced", "BufferSize", Int(s.buffer_size_ms));
    ini.Set("Advanced", "UpdatePeriod", Int(s.update_period_ms));
    ini.Set("Advanced", "TempoAlgorithm", Int(s.tempo_algorithm));
    ini.Set("Advanced", "LegacyVolume", Bool(s.legacy_volume));
    ini.Set("Advanced", "DisableBatchDelay", Bool(s.disable_batch_delay));
    ini.Set("Advanced", "EQBassFreq", FormatReal(s.eq_bass_freq, 1));
    ini.Set("Advanced", "EQMidFreq", FormatReal(s.eq_mid_freq, 1));
    ini.Set("Advanced", "EQTrebleFreq", FormatReal(s.eq_treble_freq, 1));

    ini.Set("SoundTouch", "AntiAliasFilter", Bool(s.st_anti_alias_filter));
    ini.Set("SoundTouch", "AAFilterLength", Int(s.st_aa_filter_length));
    ini.Set("SoundTouch", "QuickAlgorithm", Bool(s.st_quick_algorithm));
    ini.Set("SoundTouch", "SequenceMs", Int(s.st_sequence_ms));
    ini.Set("SoundTouch", "SeekWindowMs", Int(s.st_seek_window_ms));
    ini.Set("SoundTouch", "OverlapMs", Int(s.st_overlap_ms));
    ini.Set("SoundTouch", "PreventClick", Bool(s.st_prevent_click));
    ini.Set("SoundTouch", "Algorithm", Int(s.st_algorithm));

    ini.Set("Speedy", "NonlinearSpeedup", Bool(s.speedy_nonlinear));
    ini.Set("Signalsmith", "Preset", Int(s.signalsmith_preset));
    ini.Set("Signalsmith", "TonalityLimit", Int(s.signalsmith_tonality_limit));

    ini.Set("Effects", "ReverbAlgorithm", Int(s.reverb_algorithm));
    ini.Set("Effects", "Volume", Bool(s.cycle_volume));
    ini.Set("Effects", "Pitch", Bool(s.cycle_pitch));
    ini.Set("Effects", "Tempo", Bool(s.cycle_tempo));
    ini.Set("Effects", "Rate", Bool(s.cycle_rate));
    ini.Set("Effects", "CurrentEffect", Int(s.current_effect));
    ini.Set("Effects", "RateStepMode", Int(s.rate_step_mode));

    ini.Set("MIDI", "SoundFont", s.sound_font);
    ini.Set("MIDI", "MaxVoices", Int(s.max_voices));
    ini.Set("MIDI", "SincInterp", Bool(s.sinc_interp));

    ini.Set(
        "YouTube", "ApiKey",
        s.api_key.empty() ? std::string() : platform::ProtectSecret(kApiKeySecretName, s.api_key));
    ini.Set("YouTube", "VideoMode", Bool(s.video_mode));
    ini.Set("YouTube", "YtdlpPath", s.ytdlp_path);

    ini.Set("Downloads", "Path", s.downloads_path);
    ini.Set("Downloads", "OrganizeByFeed", Bool(s.organize_by_feed));

    ini.Set("Recording", "Path", s.recording_path);
    ini.Set("Recording", "Template", s.recording_template);
    ini.Set("Recording", "Format", Int(s.recording_format));
    ini.Set("Recording", "Bitrate", Int(s.recording_bitrate));

    ini.Set("Speech", "TrackChange", Bool(s.speak_track_change));
    ini.Set("Speech", "Volume", Bool(s.speak_volume));
    ini.Set("Speech", "Effect", Bool(s.speak_effect));

    for (int i = 0; i < kSeekUnitCount; ++i)
        ini.Set("Movement", kSeekUnitKeys[i], Bool(s.seek_units[static_cast<size_t>(i)]));
    ini.Set("Movement", "ChapterSeek", Bool(s.chapter_seek));
    ini.Set("Movement", "CurrentSeek", Int(s.current_seek));

    ini.Set("Video", "HardwareDecoding", Bool(s.hardware_decoding));
    ini.Set("Video", "VideoOutput", s.video_output);

    ini.Set("General", "Language", s.language);

    for (int i = 0; i < kDspEffectCount; ++i)
        ini.Set("DSPEffects", kDspEffectKeys[i], Bool(s.dsp_enabled[static_cast<size_t>(i)]));
    ini.Set("DSPEffects", "ConvolutionIR", s.convolution_ir);
    for (int id = effects::kFirstDspParameter; id < effects::kEffectParameterCount; ++id)
        ini.Set("DSPParams", DspParamKey(id),
                FormatReal(s.dsp_params[static_cast<size_t>(id)], id == kDx8HfRatioId ? 3 : 2));

    ini.ClearSection("RecentFiles");
    for (size_t i = 0; i < s.recent_files.size() && i < kRecentFileCount; ++i)
        ini.Set("RecentFiles", "File" + std::to_string(i), s.recent_files[i]);
}

}  // namespace lumen::store
