// The value store, the cycle of parameters, the adjusting commands and their spoken lines.
#include "playback/effect_parameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "effects/effects_test_util.h"
#include "store/effect_parameter_table.h"

namespace lumen::effects {
namespace {

using ParametersTest = testing::EffectsStateTest;
using testing::RunCommand;

// A shorthand for the application settings, which every test here changes in place.
store::Settings& S() {
    return store::AppSettings();
}

TEST_F(ParametersTest, CycleTakesSwitchedOnParametersInTableOrder) {
    // With default settings the cycle holds only parameter 0, the volume.
    EXPECT_EQ(BuildEffectCycle(), std::vector<int>{0});
    S().cycle_volume = false;
    EXPECT_TRUE(BuildEffectCycle().empty());
    S().cycle_pitch = S().cycle_rate = true;
    S().reverb_algorithm = 2;
    S().dsp_enabled[kEcho] = true;
    S().dsp_enabled[kSpatialAudio] = true;
    // Pitch 1 and rate 3 come from their switches, reverb algorithm 2 adds 7 to 9, echo adds 14 to
    // 16, and spatial audio adds 30 to 37, all in ascending id order.
    std::vector<int> expected = {1, 3, 7, 8, 9, 14, 15, 16};
    for (int id = 30; id <= 37; ++id) expected.push_back(id);
    EXPECT_EQ(BuildEffectCycle(), expected);
    S().reverb_algorithm = 1;
    S().dsp_enabled = {};
    S().dsp_enabled[kCompressor] = S().dsp_enabled[kCenterCancel] = true;
    // Reverb algorithm 1 gives 4 to 6 in place of 7 to 9; the compressor adds 21 to 25 and center
    // cancel adds 27.
    EXPECT_EQ(BuildEffectCycle(), (std::vector<int>{1, 3, 4, 5, 6, 21, 22, 23, 24, 25, 27}));
    S().reverb_algorithm = 3;
    // Algorithm 3 swaps in 10 to 13; each algorithm brings in only its own block.
    EXPECT_EQ(BuildEffectCycle(), (std::vector<int>{1, 3, 10, 11, 12, 13, 21, 22, 23, 24, 25, 27}));
}

TEST_F(ParametersTest, SelectingMovesWithoutWrappingAndSpeaksTheValue) {
    // Moving up from the only entry stays on it, and the selected value is still spoken.
    SelectEffectParameter(+1);  // only Volume in the cycle
    EXPECT_EQ(CurrentEffectParameter(), 0);
    EXPECT_EQ(Said(), "Volume 100%");

    S().cycle_tempo = true;
    S().dsp_enabled[kEqualizer] = true;
    // The cycle is now 0, 2, 17, 18, 19, 20. Six steps up reach 20 on the fifth step, and the
    // sixth stays there because the cycle does not wrap.
    const int ids[] = {2, 17, 18, 19, 20, 20};
    for (int id : ids) {
        SelectEffectParameter(+1);
        EXPECT_EQ(CurrentEffectParameter(), id);
    }
    // Said joins every line spoken since its last call with " | ", which is why the last line
    // appears twice.
    EXPECT_EQ(Said(),
              "Tempo 0% | EQ Preamp 0dB | EQ Bass +0dB | EQ Mid +0dB | EQ Treble +0dB | "
              "EQ Treble +0dB");
    SelectEffectParameter(-1);
    EXPECT_EQ(CurrentEffectParameter(), 19);
    // Ten steps down from 19 stop at the first entry, 0.
    for (int i = 0; i < 10; ++i) SelectEffectParameter(-1);
    EXPECT_EQ(CurrentEffectParameter(), 0);
}

TEST_F(ParametersTest, EmptyCycleSaysSoAndTheOtherCommandsDoNothing) {
    S().cycle_volume = false;
    SelectEffectParameter(-1);
    EXPECT_EQ(Said(), "No parameters available");
    SelectEffectParameter(+1);
    EXPECT_EQ(Said(), "No parameters available");
    // 232 to 236 are the adjusting commands. With nothing in the cycle each one is still accepted,
    // but it says nothing and changes nothing.
    for (int command : {232, 233, 234, 235, 236}) {
        EXPECT_TRUE(RunCommand(command));
        EXPECT_EQ(Said(), "") << command;
    }
    // The volume keeps its default of 1.0.
    EXPECT_EQ(GetEffectParameter(0), 1.0f);
}

TEST_F(ParametersTest, CommandsActOnTheFirstOfTheCycleWhenTheCurrentOneLeftIt) {
    S().dsp_enabled[kEcho] = true;
    // Current is set to 14, the echo delay, which is in the cycle while echo is on.
    SetCurrentEffectParameter(14);
    AdjustEffectParameter(+1);
    // The delay moves from its default of 300 by a step of 50.
    EXPECT_EQ(Said(), "Echo Delay 350ms");
    S().dsp_enabled[kEcho] = false;
    S().cycle_pitch = true;
    S().cycle_volume = false;
    // Parameter 14 is no longer in the cycle, which now holds only pitch, so the command moves to
    // pitch and adjusts it.
    AdjustEffectParameter(+1);
    EXPECT_EQ(CurrentEffectParameter(), 1);
    EXPECT_EQ(Said(), "Pitch +1 semitones");
}

// One adjusting command from a prepared state: the value it leaves and what it says.
struct AdjustCase {
    // A label for SCOPED_TRACE.
    const char* name;
    std::function<void()> prepare;  // settings and flags
    int id;                         // made current
    // The value stored before the command runs.
    float start;
    // The command number; going by the cases, 232 steps up, 233 steps down, 234 resets to the
    // default, 235 sets the minimum and 236 the maximum.
    int command;
    // The value expected after the command, compared with EXPECT_FLOAT_EQ.
    float expected;
    // The line expected to be spoken, read back through Said.
    const char* spoken;
};

TEST_F(ParametersTest, AdjustingFollowsEachParametersRules) {
    auto spatial = [] { S().dsp_enabled[kSpatialAudio] = true; };
    auto live = [] {
        S().cycle_tempo = S().cycle_rate = S().cycle_pitch = true;
        playback::Media().live = true;
    };
    // Worked values: a step of 0.001 is raised to 1%, so 0.5 becomes 0.49. One semitone multiplies
    // the rate by 2^(1/12), or 1.0594631. A rotation of 180 plus a step of 5 wraps to -175. The
    // DX8 HF ratio maximum of 0.999 is spoken rounded, as 1. On a live stream tempo changes and
    // rate resets are refused, but pitch still works.
    const AdjustCase cases[] = {
        {"volume stops at 100% without amplify", [] {}, 0, 1.0f, 232, 1.0f, "Volume 100%"},
        {"volume steps by VolumeStep with amplify",
         [] {
             S().allow_amplify = true;
             S().volume_step = 0.05f;
         },
         0, 1.0f, 232, 1.05f, "Volume 105%"},
        {"volume step is held to 1%..25%", [] { S().volume_step = 0.001f; }, 0, 0.5f, 233, 0.49f,
         "Volume 49%"},
        {"volume maximum without amplify is 1", [] {}, 0, 0.3f, 236, 1.0f, "Volume 100%"},
        {"volume maximum with amplify is 4", [] { S().allow_amplify = true; }, 0, 0.3f, 236, 4.0f,
         "Volume 400%"},
        {"rate adds its step", [] { S().cycle_rate = true; }, 3, 1.0f, 232, 1.01f, "Rate 1.01x"},
        {"rate by a semitone",
         [] {
             S().cycle_rate = true;
             S().rate_step_mode = 1;
         },
         3, 1.0f, 232, 1.0594631f, "Rate 1.06x"},
        {"rate semitone down stops at 0.25",
         [] {
             S().cycle_rate = true;
             S().rate_step_mode = 1;
         },
         3, 0.25f, 233, 0.25f, "Rate 0.25x"},
        {"rotation wraps past 180", spatial, 32, 180, 232, -175, "3D Rotation -175 deg"},
        {"rotation wraps past -180", spatial, 32, -180, 233, 175, "3D Rotation 175 deg"},
        {"3D mode toggles up", spatial, 33, 1, 232, 0, "3D Mode: Binaural"},
        {"3D mode toggles down", spatial, 33, 0, 233, 1, "3D Mode: 5.1 Surround"},
        {"rear speaker toggles", spatial, 34, 1, 232, 0, "3D Rear Speaker: Off"},
        {"listener clamps", spatial, 35, 50, 232, 50, "3D Listener X 50"},
        {"EQ bass signed", [] { S().dsp_enabled[kEqualizer] = true; }, 18, 0, 233, -1,
         "EQ Bass -1dB"},
        {"compressor ratio minimum", [] { S().dsp_enabled[kCompressor] = true; }, 22, 4, 235, 1,
         "Comp Ratio 1:1"},
        {"echo delay default", [] { S().dsp_enabled[kEcho] = true; }, 14, 500, 234, 300,
         "Echo Delay 300ms"},
        {"DX8 HF ratio", [] { S().reverb_algorithm = 2; }, 8, 0.5f, 236, 0.999f, "DX8 HF Ratio 1"},
        {"I3DL2 room", [] { S().reverb_algorithm = 3; }, 10, -1000, 233, -1500,
         "I3DL2 Room -1500mB"},
        {"tempo refused on a live stream", live, 2, 0, 232, 0, "Not available for live streams"},
        {"rate reset refused on a live stream", live, 3, 1.5f, 234, 1.5f,
         "Not available for live streams"},
        {"pitch works on a live stream", live, 1, 0, 232, 1, "Pitch +1 semitones"},
        {"tempo steps by 5", [] { S().cycle_tempo = true; }, 2, 20, 232, 25, "Tempo 25%"},
    };
    for (const AdjustCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings and the media state are reset on each pass, so no case sees what the one
        // before it prepared.
        store::AppSettings() = store::Settings{};
        playback::ResetMediaState();
        c.prepare();
        // The start value is stored before prepare's settings take effect, so it goes through that
        // parameter's own clamping.
        SetEffectParameter(c.id, c.start);
        SetCurrentEffectParameter(c.id);
        // Reading Said here throws away any line spoken while the state was set up, leaving only
        // the command's line.
        Said();
        EXPECT_TRUE(RunCommand(c.command));
        EXPECT_FLOAT_EQ(GetEffectParameter(c.id), c.expected);
        EXPECT_EQ(Said(), c.spoken);
    }
}

TEST_F(ParametersTest, TwelveSemitoneStepsDoubleTheRate) {
    S().cycle_rate = true;
    S().rate_step_mode = 1;
    SetCurrentEffectParameter(3);
    // Eleven semitone steps up from 1.0.
    for (int i = 0; i < 11; ++i) AdjustEffectParameter(+1);
    // The eleven lines are dropped so that only the twelfth is checked.
    Said();
    AdjustEffectParameter(+1);
    // Twelve steps of 2^(1/12) make 2, within 1e-4 of float rounding error.
    EXPECT_NEAR(GetEffectParameter(3), 2.0f, 1e-4);
    EXPECT_EQ(Said(), "Rate 2.00x");
}

TEST_F(ParametersTest, SpokenLinesFollowEachFormat) {
    struct Case {
        int id;
        float value;
        const char* line;
    };
    // Rounding and thresholds: 1.49 is spoken as 1s, a 3D mode of 0.5 or more is 5.1 Surround and
    // below it is Binaural, and any rear speaker value above 0 is On. Pitch and EQ values carry an
    // explicit sign, while listener positions carry only a minus.
    const Case cases[] = {
        {0, 0.8f, "Volume 80%"},
        {0, 1.05f, "Volume 105%"},
        {1, 2, "Pitch +2 semitones"},
        {1, -12, "Pitch -12 semitones"},
        {2, 25, "Tempo 25%"},
        {3, 1.25f, "Rate 1.25x"},
        {18, -3, "EQ Bass -3dB"},
        {20, 15, "EQ Treble +15dB"},
        {14, 300, "Echo Delay 300ms"},
        {11, 1.49f, "I3DL2 Decay 1s"},
        {26, 150, "Stereo Width 150%"},
        {27, -40, "Center Cancel -40%"},
        {31, 45, "3D Width 45 deg"},
        {33, 0.5f, "3D Mode: 5.1 Surround"},
        {33, 0.4f, "3D Mode: Binaural"},
        {34, 0.5f, "3D Rear Speaker: On"},
        {34, 0, "3D Rear Speaker: Off"},
        {36, -7, "3D Listener Y -7"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatEffectParameter(c.id, c.value), c.line) << c.id;
}

TEST_F(ParametersTest, AnnouncementsFollowTheEffectSettingButToggleLinesAlwaysSpeak) {
    // With effect announcements off, adjusting is silent but still changes the value.
    S().speak_effect = false;
    AdjustEffectParameter(-1);
    // The default volume step takes 1.0 down to 0.98.
    EXPECT_FLOAT_EQ(GetEffectParameter(0), 0.98f);
    EXPECT_EQ(Said(), "");
    // 240 to 243 switch volume, pitch, tempo and rate in or out of the cycle, and their lines are
    // spoken whatever the announcement setting.
    for (int command = 240; command <= 243; ++command) RunCommand(command);
    EXPECT_EQ(Said(), "Volume disabled | Pitch enabled | Tempo enabled | Rate enabled");
    EXPECT_FALSE(S().cycle_volume);
    EXPECT_TRUE(S().cycle_pitch && S().cycle_tempo && S().cycle_rate);
    RunCommand(242);
    EXPECT_EQ(Said(), "Tempo disabled");
    // 237 and 250 are not parameter commands, so RunCommand returns false.
    EXPECT_FALSE(RunCommand(237));
    EXPECT_FALSE(RunCommand(250));
}

TEST_F(ParametersTest, StoreClampsAndKeepsStreamValuesInThePlaybackState) {
    // Without amplification the volume is held at 1, both in the settings and in the live Volume
    // value.
    SetEffectParameter(0, 3.0f);  // no amplification
    EXPECT_EQ(S().volume, 1.0f);
    EXPECT_EQ(Volume().volume.load(), 1.0f);
    SetEffectParameter(0, 0.5f);
    EXPECT_EQ(Volume().volume.load(), 0.5f);
    // Pitch is held to -12, tempo to 200 and rate to 0.25.
    SetEffectParameter(1, -20);
    EXPECT_EQ(S().pitch, -12.0f);
    SetEffectParameter(2, 500);
    EXPECT_EQ(S().tempo, 200.0f);
    EXPECT_EQ(GetEffectParameter(2), 200.0f);
    SetEffectParameter(3, 0.1f);
    EXPECT_EQ(GetEffectParameter(3), 0.25f);
    // A DSP value is clamped to its table maximum of 90 and kept both in dsp_params and in the
    // live effect value.
    SetEffectParameter(15, 95);
    EXPECT_EQ(GetEffectParameter(15), 90.0f);
    EXPECT_EQ(S().dsp_params[15], 90.0f);  // saved with the settings
    EXPECT_EQ(EffectValue(15), 90.0f);
    // Ids outside the table, here 38 and -1, are ignored when set and read back as 0.
    SetEffectParameter(38, 1);
    SetEffectParameter(-1, 1);
    EXPECT_EQ(GetEffectParameter(38), 0.0f);
    EXPECT_EQ(GetEffectParameter(-1), 0.0f);

    // The reset restores the table default for each DSP row, from kFirstDspParameter up.
    ResetEffectValues();
    for (const auto& row : EffectParameterTable()) {
        if (row.id >= kFirstDspParameter) {
            EXPECT_EQ(GetEffectParameter(row.id), row.default_value);
        }
    }

    S().dsp_params[26] = 40;
    S().volume = 0.7f;
    S().rate = 1.5f;
    // Loading copies both DSP values and stream values from the settings into the live state.
    LoadEffectValuesFromSettings();
    EXPECT_EQ(EffectValue(26), 40.0f);
    EXPECT_EQ(EffectValue(3), 1.5f);
    EXPECT_EQ(Volume().volume.load(), 0.7f);
}

TEST_F(ParametersTest, SoundOptionsAreTakenFromTheSettings) {
    store::Settings s;
    s.st_anti_alias_filter = false;
    s.st_aa_filter_length = 16;
    s.st_quick_algorithm = true;
    s.st_sequence_ms = 0;
    s.st_seek_window_ms = 0;
    s.st_overlap_ms = 20;
    s.st_prevent_click = true;
    s.speedy_nonlinear = false;
    s.signalsmith_preset = 1;
    s.signalsmith_tonality_limit = 8000;
    s.eq_bass_freq = 80;
    s.eq_mid_freq = 900;
    s.eq_treble_freq = 9000;
    // Each tempo engine's option block is filled from its own settings fields, and the values are
    // copied as they stand, zero included.
    const tempo::EngineOptions engines = TempoEngineOptionsOf(s);
    EXPECT_FALSE(engines.soundtouch.anti_alias_filter);
    EXPECT_EQ(engines.soundtouch.aa_filter_length, 16);
    EXPECT_TRUE(engines.soundtouch.quick_algorithm);
    EXPECT_EQ(engines.soundtouch.sequence_ms, 0);
    EXPECT_EQ(engines.soundtouch.seek_window_ms, 0);
    EXPECT_EQ(engines.soundtouch.overlap_ms, 20);
    EXPECT_TRUE(engines.soundtouch.prevent_click);
    EXPECT_FALSE(engines.speedy.nonlinear);
    EXPECT_EQ(engines.signalsmith.preset, 1);
    EXPECT_EQ(engines.signalsmith.tonality_limit, 8000);
    const ChainOptions chain = ChainOptionsOf(s);
    EXPECT_EQ(chain.eq_bass_freq, 80);
    EXPECT_EQ(chain.eq_mid_freq, 900);
    EXPECT_EQ(chain.eq_treble_freq, 9000);

    S().legacy_volume = true;
    // PassSoundOptions pushes the legacy volume flag into the live Volume state.
    PassSoundOptions();
    EXPECT_TRUE(Volume().legacy.load());
}

}  // namespace
}  // namespace lumen::effects
