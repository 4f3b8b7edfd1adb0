/*
 * Translates between Qt key codes and the shell's key ids through one shared table, and turns a
 * command's accelerator into a Qt key sequence.
 */
#include "ui/accelerator_keys.h"

#include <utility>

#include "shell/accelerators.h"

namespace lumen {

namespace {

// Both directions scan this table in order, so if a key or id appeared twice, the first pair would
// win.
constexpr std::pair<int, int> kNamedKeys[] = {
    {Qt::Key_Space, kKeySpace},
    {Qt::Key_Left, kKeyLeft},
    {Qt::Key_Right, kKeyRight},
    {Qt::Key_Up, kKeyUp},
    {Qt::Key_Down, kKeyDown},
    {Qt::Key_Home, kKeyHome},
    {Qt::Key_End, kKeyEnd},
    {Qt::Key_Backspace, kKeyBackspace},
    {Qt::Key_Comma, kKeyComma},
    {Qt::Key_Period, kKeyPeriod},
    {Qt::Key_BracketLeft, kKeyBracketLeft},
    {Qt::Key_BracketRight, kKeyBracketRight},
    {Qt::Key_Equal, kKeyEqual},
    {Qt::Key_Minus, kKeyMinus},
    {Qt::Key_F1, kKeyF1},
    {Qt::Key_F11, kKeyF11},
    {Qt::Key_Escape, kKeyEscape},
};

int QtKeyOf(int key_id) {
    // Letters and digits need no table, because Qt gives Key_A to Key_Z and Key_0 to Key_9 their
    // ASCII codes; 'A' maps to itself.
    if ((key_id >= 'A' && key_id <= 'Z') || (key_id >= '0' && key_id <= '9')) return key_id;
    for (auto [qt_key, id] : kNamedKeys)
        if (id == key_id) return qt_key;
    return 0;
}

}  // namespace

int NamedKeyId(int qt_key) {
    for (auto [named, id] : kNamedKeys)
        if (named == qt_key) return id;
    return 0;
}

QKeySequence CommandKeys(int command) {
    const Accelerator* accelerator = FindCommandAccelerator(command);
    if (accelerator == nullptr) return {};
    const int qt_key = QtKeyOf(accelerator->key);
    // A key that Qt cannot name gives an empty sequence instead of one made only of modifiers.
    if (qt_key == 0) return {};
    int modifiers = 0;
    if (accelerator->modifiers & kModCtrl) modifiers |= Qt::CTRL;
    if (accelerator->modifiers & kModShift) modifiers |= Qt::SHIFT;
    if (accelerator->modifiers & kModAlt) modifiers |= Qt::ALT;
    // The modifier flags and the key share one int, so Ctrl+Shift with 'S' becomes CTRL | SHIFT |
    // 'S'.
    return QKeySequence(modifiers | qt_key);
}

}  // namespace lumen
