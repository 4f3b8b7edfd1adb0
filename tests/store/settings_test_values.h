// Settings with a value other than the default in every field, shared by the settings tests
// and their golden files.
#pragma once

#include <gtest/gtest.h>

#include "store/settings.h"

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

inline void ExpectSameSettings(const Settings& a, const Settings& b) {
    EXPECT_EQ(a.device_name, b.device_name);
    EXPECT_EQ(a.rewind_on_pause_ms, b.rewind_on_pause_ms);
    EXPECT_EQ(a.allow_amplify, b.allow_amplify);
    EXPECT_EQ(a.remember_state, b.remember_state);
    EXPECT_EQ(a.remember_pos_minutes, b.remember_pos_minutes);
    EXPECT_EQ(a.bring_to_front, b.bring_to_front);
    EXPECT_EQ(a.minimize_to_tray, b.minimize_to_tray);
    EXPECT_EQ(a.load_folder, b.load_folder);
    EXPECT_EQ(a.register_file_types, b.register_file_types);
    EXPECT_FLOAT_EQ(a.volume_step, b.volume_step);
    EXPECT_EQ(a.show_title_in_window, b.show_title_in_window);
    EXPECT_FLOAT_EQ(a.volume, b.volume);
    EXPECT_FLOAT_EQ(a.pitch, b.pitch);
    EXPECT_FLOAT_EQ(a.tempo, b.tempo);
    EXPECT_FLOAT_EQ(a.rate, b.rate);
    EXPECT_EQ(a.shuffle, b.shuffle);
    EXPECT_EQ(a.auto_advance, b.auto_advance);
    EXPECT_EQ(a.repeat_mode, b.repeat_mode);
    EXPECT_EQ(a.playlist_follow, b.playlist_follow);
    EXPECT_EQ(a.check_for_updates, b.check_for_updates);
    EXPECT_EQ(a.allow_multiple_instances, b.allow_multiple_instances);
    EXPECT_EQ(a.buffer_size_ms, b.buffer_size_ms);
    EXPECT_EQ(a.update_period_ms, b.update_period_ms);
    EXPECT_EQ(a.tempo_algorithm, b.tempo_algorithm);
    EXPECT_EQ(a.legacy_volume, b.legacy_volume);
    EXPECT_EQ(a.disable_batch_delay, b.disable_batch_delay);
    EXPECT_FLOAT_EQ(a.eq_bass_freq, b.eq_bass_freq);
    EXPECT_FLOAT_EQ(a.eq_mid_freq, b.eq_mid_freq);
    EXPECT_FLOAT_EQ(a.eq_treble_freq, b.eq_treble_freq);
    EXPECT_EQ(a.st_anti_alias_filter, b.st_anti_alias_filter);
    EXPECT_EQ(a.st_aa_filter_length, b.st_aa_filter_length);
    EXPECT_EQ(a.st_quick_algorithm, b.st_quick_algorithm);
    EXPECT_EQ(a.st_sequence_ms, b.st_sequence_ms);
    EXPECT_EQ(a.st_seek_window_ms, b.st_seek_window_ms);
    EXPECT_EQ(a.st_overlap_ms, b.st_overlap_ms);
    EXPECT_EQ(a.st_prevent_click, b.st_prevent_click);
    EXPECT_EQ(a.st_algorithm, b.st_algorithm);
    EXPECT_EQ(a.speedy_nonlinear, b.speedy_nonlinear);
    EXPECT_EQ(a.signalsmith_preset, b.signalsmith_preset);
    EXPECT_EQ(a.signalsmith_tonality_limit, b.signalsmith_tonality_limit);
    EXPECT_EQ(a.reverb_algorithm, b.reverb_algorithm);
    EXPECT_EQ(a.cycle_volume, b.cycle_volume);
    EXPECT_EQ(a.cycle_pitch, b.cycle_pitch);
    EXPECT_EQ(a.cycle_tempo, b.cycle_tempo);
    EXPECT_EQ(a.cycle_rate, b.cycle_rate);
    EXPECT_EQ(a.current_effect, b.current_effect);
    EXPECT_EQ(a.rate_step_mode, b.rate_step_mode);
    EXPECT_EQ(a.sound_font, b.sound_font);
    EXPECT_EQ(a.max_voices, b.max_voices);
    EXPECT_EQ(a.sinc_interp, b.sinc_interp);
    EXPECT_EQ(a.api_key, b.api_key);
    EXPECT_EQ(a.video_mode, b.video_mode);
    EXPECT_EQ(a.downloads_path, b.downloads_path);
    EXPECT_EQ(a.organize_by_feed, b.organize_by_feed);
    EXPECT_EQ(a.recording_path, b.recording_path);
    EXPECT_EQ(a.recording_template, b.recording_template);
    EXPECT_EQ(a.recording_format, b.recording_format);
    EXPECT_EQ(a.recording_bitrate, b.recording_bitrate);
    EXPECT_EQ(a.speak_track_change, b.speak_track_change);
    EXPECT_EQ(a.speak_volume, b.speak_volume);
    EXPECT_EQ(a.speak_effect, b.speak_effect);
    EXPECT_EQ(a.seek_units, b.seek_units);
    EXPECT_EQ(a.chapter_seek, b.chapter_seek);
    EXPECT_EQ(a.current_seek, b.current_seek);
    EXPECT_EQ(a.hardware_decoding, b.hardware_decoding);
    EXPECT_EQ(a.video_output, b.video_output);
    EXPECT_EQ(a.language, b.language);
    EXPECT_EQ(a.dsp_enabled, b.dsp_enabled);
    EXPECT_EQ(a.convolution_ir, b.convolution_ir);
    for (size_t id = 4; id < a.dsp_params.size(); ++id)
        EXPECT_NEAR(a.dsp_params[id], b.dsp_params[id], 0.0051) << "parameter " << id;
    EXPECT_EQ(a.recent_files, b.recent_files);
}

}  // namespace lumen::store::testing
