/*
 * Holds the hotkey action table, the four media keys and the user's records, and converts between
 * them, the settings file, display text and X11. Each record stores an index into the action table
 * and a Windows virtual-key code. LoadHotkeys and SaveHotkeys move records to and from the Hotkeys
 * section, and loading hands out fresh ids from HotkeyState. CommandForHotkey turns a fired id
 * back into a command, while KeySymForVirtualKey, VirtualKeyForKeySym and X11Modifiers translate a
 * record for the X11 grab.
 */
#include "hotkeys/global_hotkeys.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "base/command_ids.h"
#include "store/ini_document.h"

namespace lumen::hotkeys {

namespace {

// A record stores its position in this table, so inserting or reordering entries changes the
// action of hotkeys that are already saved.
constexpr std::array<HotkeyAction, kActionCount> kActions = {{
    {cmd::kPlayPause, "Play/Pause"},
    {cmd::kPlay, "Play"},
    {cmd::kPause, "Pause"},
    {cmd::kStop, "Stop"},
    {cmd::kPrevious, "Previous Track"},
    {cmd::kNext, "Next Track"},
    {cmd::kSeekBackward, "Seek Backward"},
    {cmd::kSeekForward, "Seek Forward"},
    {cmd::kPreviousSeekUnit, "Previous Seek Unit"},
    {cmd::kNextSeekUnit, "Next Seek Unit"},
    {cmd::kSpeakSeekUnit, "Speak Seek Unit"},
    {cmd::kVolumeUp, "Volume Up"},
    {cmd::kVolumeDown, "Volume Down"},
    {cmd::kSpeakElapsed, "Speak Elapsed"},
    {cmd::kSpeakRemaining, "Speak Remaining"},
    {cmd::kSpeakTotal, "Speak Total"},
    {cmd::kSpeakTitle, "Speak Now Playing"},
    {cmd::kPreviousEffect, "Previous Effect"},
    {cmd::kNextEffect, "Next Effect"},
    {cmd::kEffectUp, "Increase Effect"},
    {cmd::kEffectDown, "Decrease Effect"},
    {240, "Toggle Volume"},
    {241, "Toggle Pitch"},
    {242, "Toggle Tempo"},
    {243, "Toggle Rate"},
    {244, "Toggle Reverb"},
    {245, "Toggle Echo"},
    {246, "Toggle EQ"},
    {247, "Toggle Compressor"},
    {248, "Toggle Stereo Width"},
    {249, "Toggle Center Cancel"},
    {252, "Toggle Convolution Reverb"},
    {251, "Toggle 3D Audio"},
    {702, "Toggle Window"},
    {cmd::kYouTube, "YouTube Search"},
    {820, "Toggle Recording"},
    {cmd::kShuffle, "Toggle Shuffle"},
    {cmd::kDeviceMenu, "Audio Device Menu"},
    {cmd::kMute, "Toggle Mute"},
}};

// These ids start at 0x7F00, away from record ids, which count up from 1; CommandForHotkey
// searches these first.
constexpr std::array<MediaKey, 4> kMediaKeys = {{
    {0x7F00, 0xB3, cmd::kPlayPause},
    {0x7F01, 0xB2, cmd::kStop},
    {0x7F02, 0xB1, cmd::kPrevious},
    {0x7F03, 0xB0, cmd::kNext},
}};

// The longest record, "4294967295,4294967295,-2147483648", is 33 characters plus the terminator,
// well inside this buffer.
constexpr size_t kValueChars = 64;  // a stored record is read into this many characters

// Key names as the keyboard layout gives them for the key's scan code without the extended-key
// bit (so the navigation keys read as their keypad twins).
struct KeyName {
    uint32_t key;
    const char* name;
};
constexpr KeyName kKeyNames[] = {
    {0x08, "Backspace"}, {0x09, "Tab"},   {0x0D, "Enter"},       {0x10, "Shift"},
    {0x11, "Ctrl"},      {0x12, "Alt"},   {0x13, "Pause"},       {0x14, "Caps Lock"},
    {0x1B, "Esc"},       {0x20, "Space"}, {0x21, "Num 9"},       {0x22, "Num 3"},
    {0x23, "Num 1"},     {0x24, "Num 7"}, {0x25, "Num 4"},       {0x26, "Num 8"},
    {0x27, "Num 6"},     {0x28, "Num 2"}, {0x2C, "Sys Req"},     {0x2D, "Num 0"},
    {0x2E, "Num Del"},   {0x6A, "Num *"}, {0x6B, "Num +"},       {0x6D, "Num -"},
    {0x6E, "Num Del"},   {0x6F, "/"},     {0x91, "Scroll Lock"}, {0xBA, ";"},
    {0xBB, "="},         {0xBC, ","},     {0xBD, "-"},           {0xBE, "."},
    {0xBF, "/"},         {0xC0, "`"},     {0xDB, "["},           {0xDC, "\\"},
    {0xDD, "]"},         {0xDE, "'"},
};

// Virtual keys and X11 key symbols that are not a simple run (letters, digits, F-keys, keypad
// digits are computed).
struct KeySymPair {
    uint32_t key;
    uint32_t keysym;
};
constexpr KeySymPair kKeySyms[] = {
    {0x08, 0xFF08},
    {0x09, 0xFF09},
    {0x0D, 0xFF0D},
    {0x13, 0xFF13},
    {0x1B, 0xFF1B},
    {0x20, 0x0020},
    {0x21, 0xFF55},
    {0x22, 0xFF56},
    {0x23, 0xFF57},
    {0x24, 0xFF50},
    {0x25, 0xFF51},
    {0x26, 0xFF52},
    {0x27, 0xFF53},
    {0x28, 0xFF54},
    {0x2C, 0xFF61},
    {0x2D, 0xFF63},
    {0x2E, 0xFFFF},
    {0x6A, 0xFFAA},
    {0x6B, 0xFFAB},
    {0x6D, 0xFFAD},
    {0x6E, 0xFFAE},
    {0x6F, 0xFFAF},
    {0x91, 0xFF14},
    {0xBA, 0x003B},
    {0xBB, 0x003D},
    {0xBC, 0x002C},
    {0xBD, 0x002D},
    {0xBE, 0x002E},
    {0xBF, 0x002F},
    {0xC0, 0x0060},
    {0xDB, 0x005B},
    {0xDC, 0x005C},
    {0xDD, 0x005D},
    {0xDE, 0x0027},
    // Volume and media keys (XF86AudioMute, LowerVolume, RaiseVolume, Next, Prev, Stop, Play)
    {0xAD, 0x1008FF12},
    {0xAE, 0x1008FF11},
    {0xAF, 0x1008FF13},
    {0xB0, 0x1008FF17},
    {0xB1, 0x1008FF16},
    {0xB2, 0x1008FF15},
    {0xB3, 0x1008FF14},
};

// "%u,%u,%d" with all three numbers present; what follows them is ignored.
bool ParseRecord(std::string_view text, uint32_t& modifiers, uint32_t& key, int& action) {
    unsigned m = 0, k = 0;
    int a = 0;
    // sscanf needs a terminated string, which a string_view does not promise.
    std::string copy(text);
    // For example, "6,80,0" gives modifiers 6 (Control and Shift), key 80 ('P') and action 0
    // (Play/Pause); text after the third number is not checked.
    if (std::sscanf(copy.c_str(), "%u,%u,%d", &m, &k, &a) != 3) return false;
    modifiers = m;
    key = k;
    action = a;
    return true;
}

}  // namespace

std::span<const HotkeyAction> Actions() {
    return kActions;
}
std::span<const MediaKey> MediaKeys() {
    return kMediaKeys;
}

// A function-local static, made on first use and shared by the whole run.
HotkeyState& Hotkeys() {
    static HotkeyState state;
    return state;
}

void LoadHotkeys(const store::IniDocument& ini, HotkeyState& state) {
    state.enabled = ini.GetInt("Hotkeys", "Enabled", 1) != 0;
    // The list is cleared but next_id is kept, so reloaded records get new ids and ids handed out
    // before the load match nothing.
    state.hotkeys.clear();
    const int count = ini.GetInt("Hotkeys", "Count", 0);
    for (int i = 0; i < count; ++i) {
        // A missing key reads as the empty default, which fails to parse and is skipped.
        const std::string value =
            ini.GetString("Hotkeys", "Hotkey" + std::to_string(i), "", kValueChars);
        Hotkey hotkey;
        if (!ParseRecord(value, hotkey.modifiers, hotkey.key, hotkey.action)) continue;
        if (hotkey.action < 0 || hotkey.action >= kActionCount) continue;
        hotkey.id = state.TakeId();
        state.hotkeys.push_back(hotkey);
    }
}

void SaveHotkeys(const HotkeyState& state, store::IniDocument& ini) {
    ini.Set("Hotkeys", "Enabled", state.enabled ? "1" : "0");
    ini.Set("Hotkeys", "Count", std::to_string(state.hotkeys.size()));
    // Keys are renumbered from 0 in list order, so gaps left by entries skipped at load vanish;
    // ids are not stored.
    for (size_t i = 0; i < state.hotkeys.size(); ++i) {
        const Hotkey& h = state.hotkeys[i];
        char value[kValueChars];
        std::snprintf(value, sizeof value, "%u,%u,%d", h.modifiers, h.key, h.action);
        ini.Set("Hotkeys", "Hotkey" + std::to_string(i), value);
    }
}

int CommandForHotkey(const HotkeyState& state, int id) {
    // Media ids are checked before records, then records in list order; the first match wins.
    for (const MediaKey& media : kMediaKeys)
        if (media.id == id) return media.command;
    for (const Hotkey& hotkey : state.hotkeys)
        if (hotkey.id == id) return kActions[hotkey.action].command;
    return 0;
}

// For example, modifiers 3 (Alt and Control) with key 0x50 give "Ctrl+Alt+P"; key 0x63 gives "Num
// 3", 0x87 gives "F24", and an unnamed 0xE2 gives "0xE2".
std::string HotkeyName(uint32_t modifiers, uint32_t key) {
    std::string name;
    if (modifiers & kModControl) name += "Ctrl+";
    if (modifiers & kModAlt) name += "Alt+";
    if (modifiers & kModShift) name += "Shift+";
    if (modifiers & kModWin) name += "Win+";
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        name += static_cast<char>(key);
        return name;
    }
    if (key >= 0x60 && key <= 0x69) return name + "Num " + std::to_string(key - 0x60);
    if (key >= 0x70 && key <= 0x87) return name + "F" + std::to_string(key - 0x70 + 1);
    for (const KeyName& known : kKeyNames)
        if (known.key == key) return name + known.name;
    char code[16];
    std::snprintf(code, sizeof code, "0x%02X", key);
    return name + code;
}

std::string HotkeyLine(const Hotkey& hotkey) {
    // An action outside the table yields an empty name, so the line ends in " - ".
    const char* action =
        hotkey.action >= 0 && hotkey.action < kActionCount ? kActions[hotkey.action].name : "";
    return HotkeyName(hotkey.modifiers, hotkey.key) + " - " + action;
}

uint32_t KeySymForVirtualKey(uint32_t key) {
    // Letters map to lowercase symbols, so 'A' (0x41) becomes 0x61; keypad 0x63 becomes 0xFFB3,
    // and F1 (0x70) becomes 0xFFBE.
    if (key >= '0' && key <= '9') return key;                      // XK_0..XK_9
    if (key >= 'A' && key <= 'Z') return key + 0x20;               // XK_a..XK_z
    if (key >= 0x60 && key <= 0x69) return 0xFFB0 + (key - 0x60);  // XK_KP_0..
    if (key >= 0x70 && key <= 0x87) return 0xFFBE + (key - 0x70);  // XK_F1..XK_F24
    for (const KeySymPair& pair : kKeySyms)
        if (pair.key == key) return pair.keysym;
    return 0;
}

uint32_t VirtualKeyForKeySym(uint32_t keysym) {
    if (keysym >= '0' && keysym <= '9') return keysym;
    // Both letter cases map to the uppercase virtual key, so 'a' (0x61) and 'A' both give 0x41.
    if (keysym >= 'a' && keysym <= 'z') return keysym - 0x20;
    if (keysym >= 'A' && keysym <= 'Z') return keysym;
    if (keysym >= 0xFFB0 && keysym <= 0xFFB9) return 0x60 + (keysym - 0xFFB0);
    // 0xFFBE plus 23 is the 24th F-key, matching the 0x70..0x87 range used in the other direction.
    if (keysym >= 0xFFBE && keysym <= 0xFFBE + 23) return 0x70 + (keysym - 0xFFBE);
    // The table is searched by symbol, and the first pair holding it wins.
    for (const KeySymPair& pair : kKeySyms)
        if (pair.keysym == keysym) return pair.key;
    return 0;
}

uint32_t X11Modifiers(uint32_t modifiers) {
    // Translated bit by bit: stored 6 (Control and Shift) gives 4 | 1 = 5.
    uint32_t mask = 0;
    if (modifiers & kModShift) mask |= 1u;    // ShiftMask
    if (modifiers & kModControl) mask |= 4u;  // ControlMask
    if (modifiers & kModAlt) mask |= 8u;      // Mod1Mask
    if (modifiers & kModWin) mask |= 64u;     // Mod4Mask
    return mask;
}

}  // namespace lumen::hotkeys
