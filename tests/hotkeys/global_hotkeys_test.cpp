/*
 * Tests the global hotkey layer: the fixed table of bindable actions, reading and writing hotkey
 * records in the [Hotkeys] section of an INI document, handing out ids and turning them into
 * commands, and turning modifier and key codes into display names and X11 key symbols. Records are
 * stored as Hotkey<i>=modifiers,key,action, and Count limits how many are read. LoadHotkeys fills
 * a HotkeyState whose id counter keeps growing across loads. CommandForHotkey resolves ids through
 * that state, so it only finds user records after a load.
 */
#include "hotkeys/global_hotkeys.h"

#include <gtest/gtest.h>

#include "base/command_ids.h"
#include "store/ini_document.h"

namespace lumen::hotkeys {
namespace {

using store::IniDocument;

// Fixed rows: 0 is Play/Pause with command 201, 31 has command 252, 33 has 702, and the last row,
// 38, is Toggle Mute with 218.
TEST(GlobalHotkeysTest, ActionTableHasThirtyNineRows) {
    ASSERT_EQ(Actions().size(), 39u);
    EXPECT_EQ(Actions()[0].command, 201);
    EXPECT_STREQ(Actions()[0].name, "Play/Pause");
    EXPECT_EQ(Actions()[31].command, 252);
    EXPECT_STREQ(Actions()[31].name, "Toggle Convolution Reverb");
    EXPECT_EQ(Actions()[33].command, 702);
    EXPECT_EQ(Actions()[38].command, 218);
    EXPECT_STREQ(Actions()[38].name, "Toggle Mute");
}

TEST(GlobalHotkeysTest, LoadTable) {
    struct Case {
        const char* file;
        bool enabled;
        std::vector<std::tuple<uint32_t, uint32_t, int>> records;
    };
    const Case cases[] = {
        {"[Hotkeys]\nCount=1\nHotkey0=3,80,0\n", true, {{3, 80, 0}}},
        {"[Hotkeys]\nEnabled=0\nCount=1\nHotkey0=3,80,0\n", false, {{3, 80, 0}}},
        {"[Hotkeys]\nCount=2\nHotkey0=3,80,39\nHotkey1=2,81,38\n", true, {{2, 81, 38}}},
        {"[Hotkeys]\nCount=2\nHotkey0=3,80\nHotkey1=6,0x41,1\n", true, {}},
        {"[Hotkeys]\nCount=1\nHotkey0=3,80,-1\n", true, {}},
        {"[Hotkeys]\nCount=1\nHotkey0=12,112,5 trailing\n", true, {{12, 112, 5}}},
        // Count bounds the reading: Hotkey2 beyond it is ignored.
        {"[Hotkeys]\nCount=1\nHotkey0=1,65,3\nHotkey1=1,66,4\n", true, {{1, 65, 3}}},
        {"", true, {}},
    };
    for (const Case& c : cases) {
        HotkeyState state;
        LoadHotkeys(IniDocument::Parse(c.file), state);
        EXPECT_EQ(state.enabled, c.enabled) << c.file;
        ASSERT_EQ(state.hotkeys.size(), c.records.size()) << c.file;
        for (size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(state.hotkeys[i].modifiers, std::get<0>(c.records[i])) << c.file;
            EXPECT_EQ(state.hotkeys[i].key, std::get<1>(c.records[i])) << c.file;
            EXPECT_EQ(state.hotkeys[i].action, std::get<2>(c.records[i])) << c.file;
            // Ids start at 1 and follow the order of the kept records.
            EXPECT_EQ(state.hotkeys[i].id, static_cast<int>(i) + 1) << c.file;
        }
    }
}

// Saving rewrites Enabled, Count and Hotkey0..Hotkey(n-1) but leaves Hotkey2 in place. Reading
// stops at Count, so the stale key is never loaded again.
TEST(GlobalHotkeysTest, SaveWritesEveryRecordAndLeavesOldKeys) {
    IniDocument ini = IniDocument::Parse("[Hotkeys]\nCount=3\nHotkey2=1,2,3\n");
    HotkeyState state;
    state.enabled = false;
    // Record fields are {id, modifiers, key, action}. TakeId hands out 1, then 2.
    state.hotkeys = {{state.TakeId(), 3, 80, 0}, {state.TakeId(), 9, 0x70, 33}};
    SaveHotkeys(state, ini);
    EXPECT_EQ(ini.Get("Hotkeys", "Enabled"), "0");
    EXPECT_EQ(ini.Get("Hotkeys", "Count"), "2");
    EXPECT_EQ(ini.Get("Hotkeys", "Hotkey0"), "3,80,0");
    EXPECT_EQ(ini.Get("Hotkeys", "Hotkey1"), "9,112,33");
    EXPECT_EQ(ini.Get("Hotkeys", "Hotkey2"), "1,2,3");

    HotkeyState again;
    LoadHotkeys(ini, again);
    EXPECT_FALSE(again.enabled);
    ASSERT_EQ(again.hotkeys.size(), 2u);
    EXPECT_EQ(again.hotkeys[1].key, 112u);
}

// Loading does not reset the counter: after two records TakeId gives 3, and the next load's first
// record gets 4.
TEST(GlobalHotkeysTest, IdsComeFromOneGrowingCounter) {
    HotkeyState state;
    LoadHotkeys(IniDocument::Parse("[Hotkeys]\nCount=2\nHotkey0=3,80,0\nHotkey1=3,81,1\n"), state);
    EXPECT_EQ(state.TakeId(), 3);
    LoadHotkeys(IniDocument::Parse("[Hotkeys]\nCount=1\nHotkey0=3,80,0\n"), state);
    EXPECT_EQ(state.hotkeys[0].id, 4);
}

// Ids 0x7F00 to 0x7F03 map to fixed transport commands whatever is loaded. Id 1 is the loaded
// record with action row 5, which gives kNext. Unknown ids, including 0, give 0.
TEST(GlobalHotkeysTest, CommandOfAnId) {
    HotkeyState state;
    LoadHotkeys(IniDocument::Parse("[Hotkeys]\nCount=1\nHotkey0=3,80,5\n"), state);
    struct Case {
        int id;
        int command;
    };
    for (const Case& c :
         {Case{0x7F00, cmd::kPlayPause}, Case{0x7F01, cmd::kStop}, Case{0x7F02, cmd::kPrevious},
          Case{0x7F03, cmd::kNext}, Case{1, cmd::kNext}, Case{2, 0}, Case{0, 0}})
        EXPECT_EQ(CommandForHotkey(state, c.id), c.command) << c.id;
}

// Modifiers are named in the order Ctrl, Alt, Shift, Win, so modifier value 3 reads as Ctrl+Alt.
// Keys without a name fall back to "0x" followed by two uppercase hex digits.
TEST(GlobalHotkeysTest, HotkeyNameTable) {
    struct Case {
        uint32_t modifiers;
        uint32_t key;
        const char* name;
    };
    const Case cases[] = {
        {3, 80, "Ctrl+Alt+P"},
        {kModControl | kModAlt | kModShift | kModWin, 'A', "Ctrl+Alt+Shift+Win+A"},
        {kModShift, 0x70, "Shift+F1"},
        {kModAlt, 0x87, "Alt+F24"},
        {kModControl, '7', "Ctrl+7"},
        {kModControl, 0x20, "Ctrl+Space"},
        {kModControl, 0x26, "Ctrl+Num 8"},
        {kModControl, 0x63, "Ctrl+Num 3"},
        {kModControl, 0xBC, "Ctrl+,"},
        {kModControl, 0xE9, "Ctrl+0xE9"},
        {0, 0xB3, "0xB3"},
        {0, 0x05, "0x05"},
    };
    for (const Case& c : cases) EXPECT_EQ(HotkeyName(c.modifiers, c.key), c.name);
    // The line joins the key name and the action's table name with " - ".
    EXPECT_EQ(HotkeyLine({1, 3, 80, 0}), "Ctrl+Alt+P - Play/Pause");
}

// Each listed pair must convert both ways. A key with no symbol, such as 0xE9, gives 0, and the
// lowercase symbol 'p' maps back to the virtual key 'P'.
TEST(GlobalHotkeysTest, VirtualKeysMapToKeySymsAndBack) {
    struct Case {
        uint32_t key;
        uint32_t keysym;
    };
    const Case cases[] = {{'P', 0x70},        {'0', 0x30},        {0x70, 0xFFBE}, {0x87, 0xFFD5},
                          {0x60, 0xFFB0},     {0x20, 0x20},       {0x26, 0xFF52}, {0x2E, 0xFFFF},
                          {0xB3, 0x1008FF14}, {0xB0, 0x1008FF17}, {0xDE, 0x27}};
    for (const Case& c : cases) {
        EXPECT_EQ(KeySymForVirtualKey(c.key), c.keysym) << c.key;
        EXPECT_EQ(VirtualKeyForKeySym(c.keysym), c.key) << c.key;
    }
    EXPECT_EQ(KeySymForVirtualKey(0xE9), 0u);
    EXPECT_EQ(VirtualKeyForKeySym('p'), uint32_t{'P'});
    EXPECT_EQ(X11Modifiers(kModControl | kModAlt), 12u);
    EXPECT_EQ(X11Modifiers(kModShift | kModWin), 65u);
}

}  // namespace
}  // namespace lumen::hotkeys
