/*
 * Checks reading and writing Settings through an in-memory IniDocument, with no files involved.
 * LoadFrom parses text and applies ReadMainSettings, then ReadEffectSettings. The tests cover the
 * defaults for an empty document, a table of out-of-range and malformed values with what each must
 * load as, the round trip of ChangedSettings, the text each number is written as, and that reals
 * ignore the C numeric locale.
 */
#include "store/settings.h"

#include <gtest/gtest.h>

#include <functional>

#include "store/settings_test_values.h"

namespace lumen::store {
namespace {

// Empty text parses to an empty document, which stands for a missing file.
Settings LoadFrom(const std::string& text) {
    Settings s;
    IniDocument ini = IniDocument::Parse(text);
    ReadMainSettings(ini, s);
    ReadEffectSettings(ini, s);
    return s;
}

// Spot checks of the defaults. dsp_params is compared whole with a default-built Settings, and
// index 11 shows that its defaults come from the effect parameter table.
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
    // Each case pairs file text with a predicate on the loaded Settings and a label shown on
    // failure. The generic lambdas convert to one std::function type, so one table holds checks on
    // different fields.
    struct Case {
        const char* ini;
        std::function<bool(const Settings&)> check;
        const char* what;
    };
    // Volume is stored in percent. Without amplification anything above 100 becomes 1.0; with
    // AllowAmplify, 250 loads as 2.5 and 900 caps at 4.0. An empty real such as Rate reads as 0
    // and then clamps to 0.25, while an empty integer such as BringToFront keeps its default.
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
             // Each value clamps to its own range: algorithm 9 goes to 2, filter length 2 up to 8,
             // sequence 500 down to 200, seek window -1 up to 0, and overlap 60 down to 50.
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
             // In this text, indices 4, 5, 15 and 18 are ReverbMix, ReverbRoom, EchoFeedback and
             // EQBass. The empty ReverbMix keeps its default of 30, 70 is kept, 150 clamps to 90,
             // and -99 clamps to -15.
             return s.dsp_params[4] == 30.0f && s.dsp_params[5] == 70.0f &&
                    s.dsp_params[15] == 90.0f && s.dsp_params[18] == -15.0f;
         },
         "DSP params: empty keeps the default, values clamp to the table"},
        {"[RecentFiles]\nFile0=/a\nFile1=\nFile2=/c\nFile10=/ignored\n",
         [](auto& s) {
             // Entries are read by index with empty values dropped, so File1 leaves no gap. File10
             // is beyond the entries read.
             return s.recent_files == std::vector<std::string>{"/a", "/c"};
         },
         "recent files skip empty entries"},
        {"[General]\nLanguage=francais\n", [](auto& s) { return s.language == "francai"; },
         "language read into 8 units"},
        {"[Playback]\nDeviceName=Speakers\n",
         [](auto& s) { return s.device_name == "Speakers" && s.device_index == -1; },
         "device name"},
    };
    // Each case loads into a fresh Settings, so no case depends on another.
    for (const Case& c : cases) EXPECT_TRUE(c.check(LoadFrom(c.ini))) << c.what;
}

// A key stored in the clear rather than protected is still taken as the key when read.
TEST(SettingsTest, ApiKeyInTheClearIsAcceptedOnRead) {
    EXPECT_EQ(LoadFrom("[YouTube]\nApiKey=AIzaPlainKey\n").api_key, "AIzaPlainKey");
}

TEST(SettingsTest, LoadSaveLoadKeepsEveryValue) {
    const Settings original = testing::ChangedSettings();
    IniDocument ini;
    WriteSettings(original, ini);
    const std::string first = ini.Serialize();
    Settings loaded = LoadFrom(first);
    EXPECT_EQ(loaded.ytdlp_path, "") << "the yt-dlp path is found afresh, never read";
    // The loaded ytdlp_path is always empty, so the original's is copied over and every other
    // field can be compared.
    loaded.ytdlp_path = original.ytdlp_path;
    testing::ExpectSameSettings(loaded, original);

    // Saving what was loaded writes the same values again (the protected key aside, whose
    // encryption is fresh each time).
    IniDocument second;
    WriteSettings(loaded, second);
    second.Remove("YouTube", "ApiKey");
    IniDocument first_doc = IniDocument::Parse(first);
    first_doc.Remove("YouTube", "ApiKey");
    EXPECT_EQ(second.Serialize(), first_doc.Serialize());
}

// Percent fields are written as whole percents, Tempo with one decimal, Rate with two,
// DX8ReverbHFRatio with three, ReverbMix with two and EQ frequencies with one. Values are rounded,
// not truncated: 0.29f is 28.999... percent and is written as 29.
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

// WriteSettings replaces the whole RecentFiles section, dropping File5 and the Stray key, and
// leaves the Hotkeys section as it was.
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
    // The name is copied into a string because the pointer setlocale returns may be overwritten by
    // the next call. A French locale is tried first, then a German one, and the test skips if
    // neither exists.
    std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr &&
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    // ParseReal and FormatReal must use a dot whatever the locale, so a file written under one
    // locale reads back under another.
    EXPECT_FLOAT_EQ(ParseReal("1.5"), 1.5f);
    EXPECT_EQ(FormatReal(1.25, 2), "1.25");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace lumen::store
