// Settings with a value other than the default in every field (a test checks it against the
// schema), shared by the settings tests and their golden files; and a comparison of two
// settings through the schema.
#pragma once

#include <gtest/gtest.h>

#include "store/settings.h"
#include "store/settings_schema.h"

namespace lumen::store::testing {

inline Settings ChangedSettings() {
    Settings s;
    s.device_name = "USB Audio";
    s.rewind_on_pause_ms = 1500;
    s.allow_amplify = true;
    s.remember_state = true;
    s.remember_pos_minutes = 20;
    s.bring_to_front = false;
    s.minimize_to_tray = false;
    s.load_folder = true;
    s.register_file_types = true;
    s.volume_step = 0.05f;
    s.show_title_in_window = false;
    s.volume = 2.37f;
    s.pitch = -3.5f;
    s.tempo = 25.5f;
    s.rate = 1.25f;
    s.shuffle = true;
    s.auto_advance = false;
    s.repeat_mode = 2;
    s.playlist_follow = false;
    s.check_for_updates = false;
    s.allow_multiple_instances = true;
    s.buffer_size_ms = 800;
    s.update_period_ms = 20;
    s.tempo_algorithm = 2;
    s.legacy_volume = true;
    s.disable_batch_delay = true;
    s.eq_bass_freq = 80.5f;
    s.eq_mid_freq = 1500.0f;
    s.eq_treble_freq = 9000.0f;
    s.release_address = "https://releases.example.org/lumenplayer";
    s.st_anti_alias_filter = false;
    s.st_aa_filter_length = 64;
    s.st_quick_algorithm = true;
    s.st_sequence_ms = 0;
    s.st_seek_window_ms = 15;
    s.st_overlap_ms = 12;
    s.st_prevent_click = true;
    s.st_algorithm = 0;
    s.speedy_nonlinear = false;
    s.signalsmith_preset = 1;
    s.signalsmith_tonality_limit = 8000;
    s.reverb_algorithm = 3;
    s.cycle_volume = false;
    s.cycle_pitch = true;
    s.cycle_tempo = true;
    s.cycle_rate = true;
    s.current_effect = 3;
    s.rate_step_mode = 1;
    s.sound_font = "/usr/share/sounds/sf2/My Font.sf2";
    s.max_voices = 256;
    s.sinc_interp = true;
    s.api_key = "AIza-secret-key-123";
    s.video_mode = true;
    s.ytdlp_path = "/usr/bin/yt-dlp";
    s.downloads_path = "/home/u/Podcasts";
    s.organize_by_feed = true;
    s.recording_path = "/home/u/Rec ordings";
    s.recording_template = "rec_%H%M";
    s.recording_format = 2;
    s.recording_bitrate = 320;
    s.speak_track_change = true;
    s.speak_volume = false;
    s.speak_effect = false;
    s.seek_units = {true, false, true, true, true, true, true, true, true, true, true, true};
    s.chapter_seek = false;
    s.current_seek = 11;
    s.hardware_decoding = false;
    s.video_output = "x11";
    s.language = "fr";
    s.hotkeys_enabled = false;
    s.dsp_enabled = {true, true, true, true, true, true, true, true};
    s.convolution_ir = "/irs/hall.wav";
    // Every stored parameter away from its default, at a value its written form keeps.
    for (size_t id = effects::kFirstDspParameter; id < s.dsp_params.size(); ++id) {
        const effects::EffectParameterRow& row = effects::EffectParameterTable()[id];
        s.dsp_params[id] = row.default_value == row.maximum ? row.minimum : row.maximum;
    }
    s.dsp_params[4] = 45.0f;
    s.dsp_params[8] = 0.123f;
    s.dsp_params[11] = 2.75f;
    s.dsp_params[32] = -135.0f;
    s.recent_files = {"/m/a.mp3", "/m/b c.flac", "http://radio.example/stream"};
    return s;
}

// Compares every member that has a row in the schema loaded and saved with the settings file
// (so no setting can be left out), the numbers also by the text they are written as.
inline void ExpectSameSettings(const Settings& a, const Settings& b) {
    for (const SettingRow& row : SettingsSchema()) {
        if (row.group == SettingsGroup::kKeptByOwner) continue;
        const std::string where = std::string(row.section) + "/" + row.key;
        switch (row.type) {
            case SettingType::kBool:
                EXPECT_EQ(SettingValue<bool>(a, row), SettingValue<bool>(b, row)) << where;
                break;
            case SettingType::kInt:
                EXPECT_EQ(SettingValue<int>(a, row), SettingValue<int>(b, row)) << where;
                break;
            case SettingType::kPercent:
            case SettingType::kReal:
                EXPECT_FLOAT_EQ(SettingValue<float>(a, row), SettingValue<float>(b, row)) << where;
                break;
            case SettingType::kString:
            case SettingType::kSecret:
                EXPECT_EQ(SettingValue<std::string>(a, row), SettingValue<std::string>(b, row))
                    << where;
                break;
            case SettingType::kStringList:
                EXPECT_EQ(SettingValue<std::vector<std::string>>(a, row),
                          SettingValue<std::vector<std::string>>(b, row))
                    << where;
                break;
        }
        EXPECT_EQ(SettingText(a, row), SettingText(b, row)) << where;
    }
}

}  // namespace lumen::store::testing
