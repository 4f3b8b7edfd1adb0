// Accelerator table 300: the keys of the main window and the commands they give. Plain letter
// and digit keys act only while the main window itself has the keyboard (never in a dialog).
#pragma once

#include <vector>

namespace lumen {

enum KeyModifier : int { kModNone = 0, kModCtrl = 1, kModShift = 2, kModAlt = 4 };

// Keys by our own ids: 'A'..'Z' and '0'..'9' for the letter and digit keys (digits by their key
// on the digit row, whatever the layout prints on it), and these for the others.
enum NamedKey : int {
    kKeySpace = 0x100,
    kKeyLeft,
    kKeyRight,
    kKeyUp,
    kKeyDown,
    kKeyHome,
    kKeyEnd,
    kKeyBackspace,
    kKeyComma,
    kKeyPeriod,
    kKeyBracketLeft,
    kKeyBracketRight,
    kKeyEqual,
    kKeyMinus,
    kKeyF1,
    kKeyF11,
    kKeyEscape,
};

struct Accelerator {
    int modifiers;
    int key;
    int command;
};

const std::vector<Accelerator>& AcceleratorTable();

// The command for a key press, or 0.
int FindAccelerator(int modifiers, int key);
// The table's entry for a command (its first key), or nullptr.
const Accelerator* FindCommandAccelerator(int command);

}  // namespace lumen
