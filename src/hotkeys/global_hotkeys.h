// Global hotkeys: the fixed action table, the user's list of key combinations and the four
// media keys, kept in the settings file with Windows virtual-key codes (so a settings file
// moves between systems unchanged) and mapped to X11 key symbols for the grabs.
// Main thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumen::store {
class IniDocument;
}

namespace lumen::hotkeys {

// Stored modifier flags.
enum HotkeyModifier : uint32_t {
    kModAlt = 1,
    kModControl = 2,
    kModShift = 4,
    kModWin = 8,
};

struct HotkeyAction {
    int command = 0;
    const char* name = "";  // shown untranslated
};
inline constexpr int kActionCount = 39;
std::span<const HotkeyAction> Actions();

struct Hotkey {
    int id = 0;
    uint32_t modifiers = 0;
    uint32_t key = 0;  // virtual-key code; 0 for none
    int action = 0;    // index into Actions()
};

// The media keys, always registered with no modifier.
struct MediaKey {
    int id = 0;
    uint32_t key = 0;
    int command = 0;
};
std::span<const MediaKey> MediaKeys();

// The module's state: the enabled flag and the records in creation order.
struct HotkeyState {
    bool enabled = true;
    std::vector<Hotkey> hotkeys;
    int next_id = 1;  // ids are never reused during a run

    int TakeId() { return next_id++; }
    void Reset() { *this = HotkeyState{}; }
};
HotkeyState& Hotkeys();

// Reads section Hotkeys: Enabled, Count and Hotkey0.. ("modifiers,key,action"). Malformed
// entries and actions outside the table are skipped; the others get fresh ids.
void LoadHotkeys(const store::IniDocument& ini, HotkeyState& state);
// Writes Enabled, Count and one Hotkey%d per record; keys beyond Count are left as they are.
void SaveHotkeys(const HotkeyState& state, store::IniDocument& ini);

// The command a hotkey id posts: a media key's, or the action of the record with that id.
// 0 for an id that matches nothing.
int CommandForHotkey(const HotkeyState& state, int id);

// "Ctrl+Alt+P": the modifier prefixes in a fixed order, then the key's name, or "0x%02X" when
// the key has no name.
std::string HotkeyName(uint32_t modifiers, uint32_t key);
// The list line: "Ctrl+Alt+P - Play/Pause".
std::string HotkeyLine(const Hotkey& hotkey);

// X11: the key symbol of a virtual key (0 when the key has none) and back (0 when unknown).
uint32_t KeySymForVirtualKey(uint32_t key);
uint32_t VirtualKeyForKeySym(uint32_t keysym);
// X11 modifier mask of stored modifier flags (Shift 1, Control 4, Mod1 8 for Alt, Mod4 64).
uint32_t X11Modifiers(uint32_t modifiers);

}  // namespace lumen::hotkeys
