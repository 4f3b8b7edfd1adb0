#include "store/settings.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumen::store {
namespace {

Settings LoadFrom(const std::string& text) {
    Settings s;
    IniDocument ini = IniDocument::Parse(text);
    ReadMainSettings(ini, s);
    ReadEffectSettings(ini, s);
    return s;
}

TEST(SettingsTest, MissingFileGivesEveryDefault) {
    Settings s = LoadFrom("");
    Settings d;
    EXPECT_EQ(s.volume, 1.0f);
    EXPECT_EQ(s.volume_step, 0.02f);
    EXPECT_EQ(s.rate, 1.0f);
    EXPECT_TRUE(s.bring_to_front);
    EXPECT_TRUE(s.minimize_to_tray);
    EXPECT_TRUE(s.auto_advance);
    EXPECT_EQ(s.buffer_size_ms, 500);
    EXPECT_EQ(s.update_period_ms, 100);
    EXPECT_EQ(s.st_algorithm, 1);
    EXPECT_EQ(s.st_sequence_ms, 82);
    EXPECT_EQ(s.max_voices, 128);
    EXPECT_EQ(s.recording_template, "%Y-%m-%d_%H-%M-%S");
    EXPECT_EQ(s.recording_bitrate, 192);
    EXPECT_EQ(s.current_seek, 1);
    EXPECT_TRUE(s.seek_units[1]);
    EXPECT_EQ(s.video_output, "gpu");
    EXPECT_EQ(s.eq_treble_freq, 12000.0f);
    EXPECT_EQ(s.device_index, -1);
    EXPECT_EQ(s.dsp_params, d.dsp_params);
    EXPECT_FLOAT_EQ(s.dsp_params[11], 1.49f);  // I3DL2 decay default from the parameter table
    EXPECT_TRUE(s.recent_files.empty());
}

// Every clamp and "else default" rule, one row each: the file text, then what must load.
TEST(SettingsTest, OutOfRangeValuesAreCorrectedOnLoad) {
    struct Case {
        const char* ini;
        std::function<bool(const Settings&)> check;
        const char* what;
    };
    const Case cases[] = {
        {"[Playback]\nVolume=250\n", [](auto& s) { return s.volume == 1.0f; },
         "volume above 100% without amplification"},
        {"[Playback]\nVolume=250\nAllowAmplify=1\n", [](auto& s) { return s.volume == 2.5f; },
         "volume 250% with amplification"},
        {"[Playback]\nVolume=900\nAllowAmplify=1\n", [](auto& s) { return s.volume == 4.0f; },
         "volume capped at 400%"},
        {"[Playback]\nVolume=-5\n", [](auto& s) { return s.volume == 0.0f; }, "negative volume"},
        {"[Playback]\nVolumeStep=0\n", [](auto& s) { return s.volume_step == 0.01f; },
         "volume step 0 -> 1%"},
        {"[Playback]\nVolumeStep=40\n", [](auto& s) { return s.volume_step == 0.25f; },
         "volume step 40 -> 25%"},
        {"[Playback]\nRewindOnPauseMs=-300\n", [](auto& s) { return s.rewind_on_pause_ms == 0; },
         "negative rewind"},
        {"[Playback]\nRewindOnPauseMs=99999\n",
         [](auto& s) { return s.rewind_on_pause_ms == 99999; }, "rewind has no upper bound"},
        {"[Playback]\nRepeatMode=7\n", [](auto& s) { return s.repeat_mode == 0; }, "repeat mode 7"},
        {"[Playback]\nRepeatMode=2\n", [](auto& s) { return s.repeat_mode == 2; }, "repeat all"},
        {"[Playback]\nPitch=13.5\n", [](auto& s) { return s.pitch == 12.0f; }, "pitch clamp"},
        {"[Playback]\nPitch=abc\n", [](auto& s) { return s.pitch == 0.0f; }, "pitch not a number"},
        {"[Playback]\nPitch=nan\n", [](auto& s) { return s.pitch == 0.0f; }, "pitch NaN"},
        {"[Playback]\nPitch= -3.5xyz\n", [](auto& s) { return s.pitch == -3.5f; },
         "pitch leading number"},
        {"[Playback]\nTempo=-80\n", [](auto& s) { return s.tempo == -75.0f; }, "tempo clamp"},
        {"[Playback]\nRate=9\n", [](auto& s) { return s.rate == 4.0f; }, "rate clamp high"},
        {"[Playback]\nRate=\n", [](auto& s) { return s.rate == 0.25f; },
         "empty rate reads as 0 and clamps (an empty value is not a missing key)"},
        {"[Playback]\nShuffle=5\n", [](auto& s) { return s.shuffle; }, "any non-zero is true"},
        {"[Playback]\nBringToFront=\n", [](auto& s) { return s.bring_to_front; },
         "empty int reads as its default"},
        {"[Advanced]\nTempoAlgorithm=-1\n", [](auto& s) { return s.tempo_algorithm == 0; },
         "tempo algorithm -1"},
        {"[Advanced]\nBufferSize=50\nUpdatePeriod=900\n",
         [](auto& s) { return s.buffer_size_ms == 100 && s.update_period_ms == 500; },
         "buffer clamps"},
        {"[Advanced]\nEQBassFreq=5\n", [](auto& s) { return s.eq_bass_freq == 5.0f; },
         "EQ frequencies are not validated at load"},
        {"[SoundTouch]\nAlgorithm=9\nAAFilterLength=2\nSequenceMs=500\nSeekWindowMs=-1\n"
         "OverlapMs=60\n",
         [](auto& s) {
             return s.st_algorithm == 2 && s.st_aa_filter_length == 8 && s.st_sequence_ms == 200 &&
                    s.st_seek_window_ms == 0 && s.st_overlap_ms == 50;
         },
         "SoundTouch clamps"},
        {"[Signalsmith]\nPreset=4\nTonalityLimit=30000\n",
         [](auto& s) { return s.signalsmith_preset == 1 && s.signalsmith_tonality_limit == 20000; },
         "Signalsmith clamps"},
        {"[Effects]\nReverbAlgorithm=8\nRateStepMode=3\n",
         [](auto& s) { return s.reverb_algorithm == 3 && s.rate_step_mode == 0; }, "effect clamps"},
        {"[MIDI]\nMaxVoices=0\n", [](auto& s) { return s.max_voices == 1; }, "voices clamp"},
        {"[Recording]\nFormat=6\nBitrate=5\n",
         [](auto& s) { return s.recording_format == 3 && s.recording_bitrate == 5; },
         "format clamp, bitrate free"},
        {"[Effects]\nCurrentEffect=2\nTempo=1\n", [](auto& s) { return s.current_effect == 2; },
         "current effect in the cycle"},
        {"[Effects]\nCurrentEffect=2\n", [](auto& s) { return s.current_effect == 0; },
         "current effect not in the cycle -> first in the cycle"},
        {"[Effects]\nCurrentEffect=0\nVolume=0\nRate=1\n",
         [](auto& s) { return s.current_effect == 3; }, "volume out of the cycle -> rate"},
        {"[Effects]\nCurrentEffect=9\nVolume=0\n", [](auto& s) { return s.current_effect == 0; },
         "empty cycle -> 0"},
        {"[Movement]\nCurrentSeek=3\nSeek30s=0\nSeek1s=1\n",
         [](auto& s) { return s.current_seek == 0; }, "disabled unit -> first enabled unit"},
        {"[Movement]\nCurrentSeek=3\nSeek30s=1\n", [](auto& s) { return s.current_seek == 3; },
         "enabled unit kept"},
        {"[Movement]\nCurrentSeek=3\nSeek5s=0\n", [](auto& s) { return s.current_seek == 1; },
         "all twelve units disabled -> unit 1"},
        {"[Movement]\nCurrentSeek=12\nSeek1m=1\n", [](auto& s) { return s.current_seek == 1; },
         "the chapter unit is never restored"},
        {"[DSPParams]\nReverbMix=\nReverbRoom=70\nEchoFeedback=150\nEQBass=-99\n",
         [](auto& s) {
             return s.dsp_params[4] == 30.0f && s.dsp_params[5] == 70.0f &&
                    s.dsp_params[15] == 90.0f && s.dsp_params[18] == -15.0f;
         },
         "DSP params: empty keeps the default, values clamp to the table"},
        {"[RecentFiles]\nFile0=/a\nFile1=\nFile2=/c\nFile10=/ignored\n",
         [](auto& s) {
             return s.recent_files == std::vector<std::string>{"/a", "/c"};
         },
         "recent files skip empty entries"},
        {"[General]\nLanguage=francais\n", [](auto& s) { return s.language == "francai"; },
         "language read into 8 units"},
        {"[Playback]\nDeviceName=Speakers\n",
         [](auto& s) { return s.device_name == "Speakers" && s.device_index == -1; },
         "device name"},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.check(LoadFrom(c.ini))) << c.what;
}

TEST(SettingsTest, ApiKeyInTheClearIsAcceptedOnRead) {
    EXPECT_EQ(LoadFrom("[YouTube]\nApiKey=AIzaPlainKey\n").api_key, "AIzaPlainKey");
}

Settings Changed() {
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
    s.cycle_pitch = true;
    s.cycle_rate = true;
    s.current_effect = 3;
    s.rate_step_mode = 1;
    s.sound_font = "/usr/share/sounds/sf2/My Font.sf2";
    s.max_voices = 256;
    s.sinc_interp = true;
    s.api_key = "AIza-secret-key-123";
    s.video_mode = true;
    s.downloads_path = "/home/u/Podcasts";
    s.organize_by_feed = true;
    s.recording_path = "/home/u/Rec ordings";
    s.recording_template = "rec_%H%M";
    s.recording_format = 2;
    s.recording_bitrate = 320;
    s.speak_track_change = true;
    s.speak_volume = false;
    s.speak_effect = false;
    s.seek_units = {true,  false, true,  false, false, false,
                    false, false, false, false, false, true};
    s.chapter_seek = false;
    s.current_seek = 11;
    s.hardware_decoding = false;
    s.video_output = "x11";
    s.language = "fr";
    s.dsp_enabled = {true, false, true, false, true, false, false, true};
    s.convolution_ir = "/irs/hall.wav";
    s.dsp_params[4] = 45.0f;
    s.dsp_params[8] = 0.123f;
    s.dsp_params[11] = 2.75f;
    s.dsp_params[32] = -135.0f;
    s.recent_files = {"/m/a.mp3", "/m/b c.flac", "http://radio.example/stream"};
    return s;
}

void ExpectSame(const Settings& a, const Settings& b) {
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

TEST(SettingsTest, LoadSaveLoadKeepsEveryValue) {
    const Settings original = Changed();
    IniDocument ini;
    WriteSettings(original, ini);
    const std::string first = ini.Serialize();
    Settings loaded = LoadFrom(first);
    ExpectSame(loaded, original);

    // Saving what was loaded writes the same values again (the protected key aside, whose
    // encryption is fresh each time).
    IniDocument second;
    WriteSettings(loaded, second);
    second.Remove("YouTube", "ApiKey");
    IniDocument first_doc = IniDocument::Parse(first);
    first_doc.Remove("YouTube", "ApiKey");
    EXPECT_EQ(second.Serialize(), first_doc.Serialize());
}

TEST(SettingsTest, WrittenFormats) {
    Settings s;
    s.volume = 0.29f;  // 28.999... rounds to 29
    s.volume_step = 0.03f;
    s.pitch = -0.04f;
    s.tempo = 12.34f;
    s.rate = 1.005f;
    s.dsp_params[8] = 0.5f;
    s.dsp_params[4] = 33.333f;
    IniDocument ini;
    WriteSettings(s, ini);
    EXPECT_EQ(ini.Get("Playback", "Volume"), "29");
    EXPECT_EQ(ini.Get("Playback", "VolumeStep"), "3");
    EXPECT_EQ(ini.Get("Playback", "Tempo"), "12.3");
    EXPECT_EQ(ini.Get("Playback", "Rate"), "1.00");  // 1.005f is just below 1.005
    EXPECT_EQ(ini.Get("Playback", "Shuffle"), "0");
    EXPECT_EQ(ini.Get("Playback", "AutoAdvance"), "1");
    EXPECT_EQ(ini.Get("DSPParams", "DX8ReverbHFRatio"), "0.500");
    EXPECT_EQ(ini.Get("DSPParams", "ReverbMix"), "33.33");
    EXPECT_EQ(ini.Get("Advanced", "EQTrebleFreq"), "12000.0");
    EXPECT_EQ(ini.Get("YouTube", "ApiKey"), "") << "an empty key is written empty";
}

TEST(SettingsTest, RecentFilesSectionIsRewrittenWhole) {
    IniDocument ini = IniDocument::Parse(
        "[RecentFiles]\nFile0=/old0\nFile5=/old5\nStray=1\n[Hotkeys]\nCount=1\n");
    Settings s;
    s.recent_files = {"/new0"};
    WriteSettings(s, ini);
    EXPECT_EQ(ini.Keys("RecentFiles"), std::vector<std::string>{"File0"});
    EXPECT_EQ(ini.Get("RecentFiles", "File0"), "/new0");
    EXPECT_EQ(ini.Get("Hotkeys", "Count"), "1") << "sections owned elsewhere are kept";
}

TEST(SettingsTest, RealsAreReadAndWrittenTheSameUnderAnyLocale) {
    // Qt switches the C locale to the user's; a French locale must not turn "1.5" into "1,5".
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    EXPECT_FLOAT_EQ(ParseReal("1.5"), 1.5f);
    EXPECT_EQ(FormatReal(1.25, 2), "1.25");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace lumen::store
