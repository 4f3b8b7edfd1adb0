/*
 * Checks the settings schema, the table of SettingRow entries that gives each stored key its
 * section, type, range, choices and correction rule. Some tests walk SettingsSchema() to check
 * that each row is consistent, that the DSPParams rows mirror the effect parameter table, and that
 * ChangedSettings differs from the defaults in every row. Others use the per-row helpers
 * ResetSetting, ReadSetting, WriteSetting, CorrectSetting and FindSetting the way an options page
 * would.
 */
#include "store/settings_schema.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/ascii_text.h"
#include "store/effect_parameter_table.h"
#include "store/settings.h"
#include "store/settings_test_values.h"

namespace lumen::store {
namespace {

// Number types are the ones that take minimum, maximum and default_number, and whose choices carry
// a numeric value instead of text.
bool IsNumber(SettingType type) {
    return type == SettingType::kBool || type == SettingType::kInt ||
           type == SettingType::kPercent || type == SettingType::kReal;
}

// Section and key joined as section/key. It labels failures and, once lowercased, serves as the
// duplicate check's key.
std::string Where(const SettingRow& row) {
    return std::string(row.section) + "/" + row.key;
}

// Names are lowercased before insertion, so two rows that differ only in letter case count as
// duplicates, just as FindSetting ignores case.
TEST(SettingsSchemaTest, EveryRowIsOneKeyWithAConsistentDescription) {
    std::set<std::string> keys;
    for (const SettingRow& row : SettingsSchema()) {
        const std::string name = AsciiLower(Where(row));
        EXPECT_TRUE(keys.insert(name).second) << "twice: " << Where(row);
        EXPECT_NE(std::string(row.key), "") << row.section;

        if (IsNumber(row.type) && row.ranged) {
            EXPECT_LE(row.minimum, row.maximum) << Where(row);
            EXPECT_GE(row.default_number, row.minimum) << Where(row);
            EXPECT_LE(row.default_number, row.maximum) << Where(row);
        }
        // A correction needs a minimum and a maximum to correct towards, so any clamp other than
        // kNone requires ranged.
        if (row.clamp != SettingClamp::kNone)
            EXPECT_TRUE(row.ranged) << Where(row) << ": a correction needs a range";
        for (const SettingChoice& choice : row.choices) {
            EXPECT_NE(std::string(choice.label), "") << Where(row);
            // Numeric rows give their choices by value and the others by text, never both.
            EXPECT_EQ(choice.text != nullptr, !IsNumber(row.type)) << Where(row);
            if (row.ranged) {
                EXPECT_GE(choice.value, row.minimum) << Where(row) << " " << choice.label;
                EXPECT_LE(choice.value, row.maximum) << Where(row) << " " << choice.label;
            }
        }
        // Reals need decimals for their written form, text rows need a positive max_chars, and
        // string lists need a positive count of entries.
        if (row.type == SettingType::kReal) EXPECT_GT(row.decimals, 0) << Where(row);
        if (!IsNumber(row.type)) EXPECT_GT(row.max_chars, 0u) << Where(row);
        if (row.type == SettingType::kStringList) EXPECT_GT(row.count, 0) << Where(row);
    }
}

// The index of each DSPParams row points into EffectParameterTable at or after kFirstDspParameter.
// The row's range and default must equal the table's, it must clamp, and it must keep its value
// when the key is empty.
TEST(SettingsSchemaTest, StoredEffectParametersTakeTheParameterTable) {
    int rows = 0;
    for (const SettingRow& row : SettingsSchema()) {
        if (std::string_view(row.section) != "DSPParams") continue;
        ++rows;
        ASSERT_GE(row.index, effects::kFirstDspParameter) << row.key;
        const effects::EffectParameterRow& parameter =
            effects::EffectParameterTable()[static_cast<size_t>(row.index)];
        EXPECT_EQ(static_cast<float>(row.minimum), parameter.minimum) << row.key;
        EXPECT_EQ(static_cast<float>(row.maximum), parameter.maximum) << row.key;
        EXPECT_EQ(static_cast<float>(row.default_number), parameter.default_value) << row.key;
        EXPECT_EQ(row.clamp, SettingClamp::kClamp) << row.key;
        EXPECT_TRUE(row.keep_when_empty) << row.key;
        EXPECT_EQ(DspParamKey(row.index), std::string(row.key));
    }
    // There is exactly one row per stored parameter. Index 3, a stream parameter, and index 38
    // give an empty key.
    EXPECT_EQ(rows, effects::kEffectParameterCount - effects::kFirstDspParameter);
    EXPECT_EQ(std::string(DspParamKey(8)), "DX8ReverbHFRatio");
    EXPECT_EQ(std::string(DspParamKey(3)), "") << "stream parameters live in [Playback]";
    EXPECT_EQ(std::string(DspParamKey(38)), "");
}

// The round trip and the golden files only prove what they change: every row must be changed.
TEST(SettingsSchemaTest, TheChangedTestValuesDifferFromTheDefaultInEveryRow) {
    // A row whose written text is the same for both objects would pass the round-trip and golden
    // tests without showing that it is read or written at all.
    const Settings defaults;
    const Settings changed = testing::ChangedSettings();
    for (const SettingRow& row : SettingsSchema())
        EXPECT_NE(SettingText(changed, row), SettingText(defaults, row))
            << Where(row) << ": give it a value other than the default in ChangedSettings()";
}

// Resetting each row of a fully changed Settings must rebuild a default object, so no field is
// left outside its row's reset.
TEST(SettingsSchemaTest, ResetGivesTheDefaultOfEveryRow) {
    Settings settings = testing::ChangedSettings();
    for (const SettingRow& row : SettingsSchema()) ResetSetting(row, settings);
    testing::ExpectSameSettings(settings, Settings{});
}

// Starting from changed values shows that reading an empty document really sets each default and
// does not just leave the old value. Rows that are write_only or keep_when_empty keep their field
// when the key is missing, so they are reset by hand first.
TEST(SettingsSchemaTest, ReadingAnEmptyFileGivesEveryDefault) {
    Settings read = testing::ChangedSettings();
    IniDocument empty;
    for (const SettingRow& row : SettingsSchema()) {
        // Missing keys leave these as they are.
        if (row.write_only || row.keep_when_empty) ResetSetting(row, read);
        if (!row.write_only) ReadSetting(empty, row, read);
    }
    testing::ExpectSameSettings(read, Settings{});
}

// The hotkeys read and write their own section; its rows are there for the options dialog.
TEST(SettingsSchemaTest, KeysKeptByTheirOwnerAreNotLoadedOrSavedWithTheRest) {
    // Rows in kKeptByOwner must not be written by WriteSettings and must be ignored by
    // ReadMainSettings and ReadEffectSettings. Only the row's own ReadSetting picks up a value
    // written with WriteSetting.
    const Settings changed = testing::ChangedSettings();
    IniDocument saved;
    WriteSettings(changed, saved);
    for (const SettingRow& row : SettingsSchema()) {
        if (row.group != SettingsGroup::kKeptByOwner) continue;
        EXPECT_FALSE(saved.Get(row.section, row.key)) << Where(row);

        IniDocument own;
        WriteSetting(row, changed, own);
        Settings loaded;
        ReadMainSettings(own, loaded);
        ReadEffectSettings(own, loaded);
        EXPECT_EQ(SettingText(loaded, row), SettingText(Settings{}, row)) << Where(row);
        ReadSetting(own, row, loaded);
        EXPECT_EQ(SettingText(loaded, row), SettingText(changed, row)) << Where(row);
    }
}

// What the options pages look up.
TEST(SettingsSchemaTest, RowsAreFoundAsTheFileFindsKeys) {
    // The lookup ignores letter case, so advanced/BUFFERSIZE finds the BufferSize row. Its fourth
    // choice, 500 ms, equals its default.
    const SettingRow* buffer = FindSetting("advanced", "BUFFERSIZE");
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->type, SettingType::kInt);
    EXPECT_EQ(buffer->clamp, SettingClamp::kClamp);
    EXPECT_EQ(buffer->minimum, 100);
    EXPECT_EQ(buffer->maximum, 5000);
    ASSERT_EQ(buffer->choices.size(), 6u);
    EXPECT_STREQ(buffer->choices[3].label, "500 ms");
    EXPECT_EQ(buffer->choices[3].value, buffer->default_number);

    const SettingRow* step = FindSetting("Playback", "VolumeStep");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->type, SettingType::kPercent);
    EXPECT_EQ(step->choices.size(), 7u);

    const SettingRow* language = FindSetting("General", "Language");
    ASSERT_NE(language, nullptr);
    ASSERT_EQ(language->choices.size(), 2u);
    EXPECT_STREQ(language->choices[1].text, "fr");

    const SettingRow* bass = FindSetting("Advanced", "EQBassFreq");
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(bass->clamp, SettingClamp::kNone) << "the dialog's range, not corrected on load";
    EXPECT_EQ(bass->minimum, 20);
    EXPECT_EQ(bass->maximum, 500);

    // Unknown keys, and the hotkey list that the hotkeys keep themselves, give nullptr. The recent
    // files are found under the single key File.
    EXPECT_EQ(FindSetting("Playback", "NoSuchKey"), nullptr);
    EXPECT_EQ(FindSetting("Hotkeys", "Count"), nullptr) << "the hotkey list is the hotkeys' own";
    ASSERT_NE(FindSetting("RecentFiles", "File"), nullptr);
}

// A value typed into a dialog is corrected by the same rules as one read from the file.
TEST(SettingsSchemaTest, CorrectingAppliesTheRangeAndTheRulesOnOtherSettings) {
    // CorrectSetting reads other fields: the volume caps at 1.0 unless allow_amplify is set, and
    // at 4.0 when it is.
    Settings s;
    s.volume = 3.0f;
    CorrectSetting(*FindSetting("Playback", "Volume"), s);
    EXPECT_EQ(s.volume, 1.0f) << "no amplification";
    s.allow_amplify = true;
    s.volume = 9.0f;
    CorrectSetting(*FindSetting("Playback", "Volume"), s);
    EXPECT_EQ(s.volume, 4.0f);

    // A repeat mode outside its range falls back to 0.
    s.repeat_mode = 5;
    CorrectSetting(*FindSetting("Playback", "RepeatMode"), s);
    EXPECT_EQ(s.repeat_mode, 0);

    // With only seek unit 4 enabled, a current_seek of 2 moves to the first enabled unit, 4.
    s.seek_units.fill(false);
    s.seek_units[4] = true;
    s.current_seek = 2;
    CorrectSetting(*FindSetting("Movement", "CurrentSeek"), s);
    EXPECT_EQ(s.current_seek, 4);
}

}  // namespace
}  // namespace lumen::store
