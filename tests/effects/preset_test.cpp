// Effect presets: names as the save dialog cleans them, saving, loading (with clamping),
// deleting, and the P menu's lists.
#include "playback/effect_presets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/command_ids.h"
#include "base/command_table.h"
#include "effects/effect_switches.h"
#include "effects_test_util.h"
#include "shell/preset_routes.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"

namespace lumen::effects {
namespace {

// Each test gets its own temporary folder and settings file. Ini() reloads the document from disk,
// so the checks see what was actually written, not in-memory state.
class PresetTest : public testing::EffectsStateTest {
protected:
    lumen::testing::TempFolder folder;
    // This initialiser reads folder, so folder must stay declared above file. Members are built in
    // declaration order.
    std::filesystem::path file = folder / "Lumenplayer.ini";
    store::IniDocument Ini() const { return store::IniDocument::Load(file); }
};

// Cleaning trims surrounding spaces and tabs, turns '=', '[', ']', CR and LF into '_', keeps
// non-ASCII letters as typed, and cuts the result to 127 characters. A name made only of blanks
// becomes empty.
TEST(PresetNameTest, CleanedAsTheDialogCleansThem) {
    struct Case {
        std::string typed, name;
    };
    const Case cases[] = {
        {" a=b ", "a_b"},
        {"\t Hall [big]\t", "Hall _big_"},
        {"line\r\nend", "line__end"},
        {"   ", ""},
        {"", ""},
        {"Très doux", "Très doux"},
        {std::string(200, 'x'), std::string(127, 'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(CleanPresetName(c.typed), c.name) << c.typed;
}

// A second save under the same name rewrites that preset's section and adds no second name. Names
// stay in first-save order, and an empty name is refused.
TEST_F(PresetTest, SavingTwiceKeepsOneEntryWithTheSecondValues) {
    SetEffectParameter(28, 40);
    ASSERT_TRUE(SavePreset("a_b", file));
    SetEffectParameter(28, 70);
    SetEffectParameter(2, 25);
    ASSERT_TRUE(SavePreset("a_b", file));
    ASSERT_TRUE(SavePreset("Other", file));
    EXPECT_FALSE(SavePreset("", file));
    const store::IniDocument ini = Ini();
    EXPECT_EQ(ReadPresetNames(ini), (std::vector<std::string>{"a_b", "Other"}));
    EXPECT_EQ(ini.Get("Presets", "Count"), "2");
    // Effect parameters are written with six decimals. Parameter 2 is stored under the Tempo key
    // with four decimals, so 25 becomes "25.0000".
    EXPECT_EQ(ini.Get("Preset_a_b", "Param28"), "70.000000");
    EXPECT_EQ(ini.Get("Preset_a_b", "Tempo"), "25.0000");
    EXPECT_EQ(ini.Get("Preset_a_b", "Rate"), "1.0000");
    // Not every index gets a ParamN key: 0 has none, while 37 is written with its current value of
    // 0.
    EXPECT_FALSE(ini.Get("Preset_a_b", "Param0"));
    EXPECT_EQ(ini.Get("Preset_a_b", "Param37"), "0.000000");
    // Saved with the reverb off.
    EXPECT_EQ(ini.Get("Preset_a_b", "ReverbAlgorithm"), "0");
    EXPECT_EQ(ini.Get("Preset_a_b", "DSPEnabled0"), "0");
}

// The first half is a plain round trip: each value is changed after saving, and loading must bring
// back the saved one.
TEST_F(PresetTest, LoadingSetsEverythingAndClampsValues) {
    SetEffectParameter(29, 5);
    SetEffectParameter(1, 3);
    SetReverbAlgorithm(2);
    SetEffectEnabled(kEcho, true);
    store::AppSettings().cycle_pitch = true;
    ASSERT_TRUE(SavePreset("Warm", file));

    SetEffectParameter(29, -7);
    SetEffectParameter(1, -2);
    SetReverbAlgorithm(0);
    SetEffectEnabled(kEcho, false);
    store::AppSettings().cycle_pitch = false;
    ASSERT_TRUE(LoadPreset("Warm", file));
    EXPECT_FLOAT_EQ(GetEffectParameter(29), 5);
    EXPECT_FLOAT_EQ(GetEffectParameter(1), 3);
    EXPECT_EQ(ReverbAlgorithm(), 2);
    EXPECT_TRUE(IsEffectEnabled(kEcho));
    EXPECT_TRUE(store::AppSettings().cycle_pitch);

    // Written by hand: tempo 500, reverb 9, an empty value (keeps the current one).
    store::IniDocument ini = Ini();
    ini.Set("Preset_Warm", "Param2", "500");
    ini.Set("Preset_Warm", "ReverbAlgorithm", "9");
    ini.Set("Preset_Warm", "Param29", "");
    ASSERT_TRUE(ini.Save(file));
    SetEffectParameter(29, 12);
    ASSERT_TRUE(LoadPreset("Warm", file));
    // The hand-written tempo of 500 is clamped to 200, and the reverb algorithm 9 to 3. The empty
    // Param29 value leaves the 12 that was set just before loading.
    EXPECT_FLOAT_EQ(GetEffectParameter(2), 200);
    EXPECT_EQ(ReverbAlgorithm(), 3);
    EXPECT_FLOAT_EQ(GetEffectParameter(29), 12);

    // A preset without its Pitch key does not exist.
    ini = Ini();
    ini.Remove("Preset_Warm", "Pitch");
    ASSERT_TRUE(ini.Save(file));
    // Loading needs the Pitch key. Without it the section counts as missing, the same as an
    // unknown or empty name.
    EXPECT_FALSE(LoadPreset("Warm", file));
    EXPECT_FALSE(LoadPreset("Nobody", file));
    EXPECT_FALSE(LoadPreset("", file));
}

TEST_F(PresetTest, DeletingRemovesTheSectionAndTheName) {
    for (const char* name : {"One", "Two", "Three"}) ASSERT_TRUE(SavePreset(name, file));
    // After the deletion, the name list holds the remaining names in their old order and there is
    // no Name2 key. Deleting the same name again fails, as does an empty name.
    EXPECT_TRUE(DeletePreset("Two", file));
    const store::IniDocument ini = Ini();
    EXPECT_EQ(ReadPresetNames(ini), (std::vector<std::string>{"One", "Three"}));
    EXPECT_FALSE(ini.HasSection("Preset_Two"));
    EXPECT_FALSE(ini.Get("Presets", "Name2"));
    EXPECT_FALSE(DeletePreset("Two", file));
    EXPECT_FALSE(DeletePreset("", file));
}

// The top level holds one load item per preset, up to 100, plus the delete submenu and two more
// items, with Save last. For example, 101 presets give 100 + 4 = 104 items and a 100-entry delete
// submenu whose last command is kDeletePresetFirst + 99. With no presets, a disabled placeholder
// stands in and there is no delete submenu, giving 3 items.
TEST(PresetMenuTest, ListsTheFirstHundredInBothLists) {
    text::BuildTextTables();
    text::SetLanguage("en");
    struct Case {
        int presets;
        size_t items;  // top-level
        size_t deletable;
    };
    const Case cases[] = {{0, 3, 0}, {1, 5, 1}, {100, 104, 100}, {101, 104, 100}};
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (int i = 0; i < c.presets; ++i) names.push_back("P" + std::to_string(i));
        const std::vector<PopupMenuItem> items = PresetMenuItems(names);
        ASSERT_EQ(items.size(), c.items) << c.presets;
        EXPECT_EQ(items.back().text, "&Save current as new preset...");
        EXPECT_EQ(items.back().command, cmd::kSavePreset);
        if (c.presets == 0) {
            EXPECT_EQ(items[0].text, "(No presets saved)");
            EXPECT_FALSE(items[0].enabled);
            continue;
        }
        EXPECT_EQ(items[0].command, cmd::kLoadPresetFirst);
        // The delete submenu is always third from the end whenever there is at least one preset.
        const PopupMenuItem& remove = items[items.size() - 3];
        EXPECT_EQ(remove.text, "&Delete preset");
        ASSERT_EQ(remove.submenu.size(), c.deletable);
        // Delete commands are consecutive from kDeletePresetFirst, one per listed preset.
        EXPECT_EQ(remove.submenu.back().command,
                  cmd::kDeletePresetFirst + static_cast<int>(c.deletable) - 1);
    }
}

// P opens the menu where the pointer is over the main window, or else near the window's
// corner; the other pop-ups open at the pointer.
TEST(PresetMenuTest, OpensAtThePointerOverTheWindow) {
    text::BuildTextTables();
    text::SetLanguage("en");
    CommandTable commands;
    lumen::testing::FakeUi ui;
    // Registration binds kPresetsMenu to the fake UI, which records each menu's title and
    // placement instead of showing it.
    RegisterPresetCommands(commands, ui);
    ASSERT_TRUE(commands.Run(cmd::kPresetsMenu));
    EXPECT_EQ(ui.menu_titles, std::vector<std::string>{"Effects"});
    EXPECT_EQ(ui.menu_places, std::vector<PopupPlace>{PopupPlace::kPointerOverWindow});
}

}  // namespace
}  // namespace lumen::effects
