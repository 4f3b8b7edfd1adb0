/*
 * Turns key presses in a read-only line edit into a stored hotkey: a set of Alt, Ctrl and Shift
 * flags and a virtual-key code. keyPressEvent passes plain Tab, Escape and Enter on, clears the
 * hotkey on a plain Backspace, and skips a modifier pressed alone. For any other key it builds the
 * pair through VirtualKeyOf and stores it with SetHotkey. SetHotkey masks the modifiers and calls
 * Show, which renders the name with hotkeys::HotkeyName and notifies the screen reader and
 * HotkeyChanged only when that text changed.
 */
#include "ui/hotkeys/hotkey_edit.h"

#include <QAccessible>
#include <QKeyEvent>

#include "hotkeys/global_hotkeys.h"

namespace lumen {

namespace {

using hotkeys::kModAlt;
using hotkeys::kModControl;
using hotkeys::kModShift;

// One row of the fallback table that VirtualKeyOf searches when a Qt key is not a letter, a digit
// or a function key.
struct QtKey {
    int qt;
    uint32_t key;
};
// The table is searched in order and the first match wins. Enter shares Return's code and
// MediaPlay shares MediaTogglePlayPause's, so both keys of each pair store the same hotkey.
constexpr QtKey kQtKeys[] = {
    {Qt::Key_Space, 0x20},       {Qt::Key_Return, 0x0D},     {Qt::Key_Enter, 0x0D},
    {Qt::Key_Tab, 0x09},         {Qt::Key_Pause, 0x13},      {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},    {Qt::Key_End, 0x23},        {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},        {Qt::Key_Up, 0x26},         {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},        {Qt::Key_Print, 0x2C},      {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},      {Qt::Key_ScrollLock, 0x91}, {Qt::Key_Semicolon, 0xBA},
    {Qt::Key_Equal, 0xBB},       {Qt::Key_Comma, 0xBC},      {Qt::Key_Minus, 0xBD},
    {Qt::Key_Period, 0xBE},      {Qt::Key_Slash, 0xBF},      {Qt::Key_QuoteLeft, 0xC0},
    {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_Backslash, 0xDC},  {Qt::Key_BracketRight, 0xDD},
    {Qt::Key_Apostrophe, 0xDE},  {Qt::Key_VolumeMute, 0xAD}, {Qt::Key_VolumeDown, 0xAE},
    {Qt::Key_VolumeUp, 0xAF},    {Qt::Key_MediaNext, 0xB0},  {Qt::Key_MediaPrevious, 0xB1},
    {Qt::Key_MediaStop, 0xB2},   {Qt::Key_MediaPlay, 0xB3},  {Qt::Key_MediaTogglePlayPause, 0xB3},
    {Qt::Key_Asterisk, 0x6A},    {Qt::Key_Plus, 0x6B},
};

// Pressing one of these keys alone records nothing, so holding Ctrl before pressing P does not
// store a hotkey of Ctrl alone.
bool IsModifierKey(int key) {
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_Super_L || key == Qt::Key_Super_R ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

}  // namespace

uint32_t VirtualKeyOf(const QKeyEvent& event) {
    // The native key symbol is tried first. When it is 0, or VirtualKeyForKeySym gives 0, the code
    // comes from the Qt key.
    if (event.nativeVirtualKey() != 0)
        if (uint32_t key = hotkeys::VirtualKeyForKeySym(event.nativeVirtualKey())) return key;
    const int qt = event.key();
    // A letter maps to its capital: Qt::Key_C gives 'C'.
    if (qt >= Qt::Key_A && qt <= Qt::Key_Z) return static_cast<uint32_t>('A' + (qt - Qt::Key_A));
    if (qt >= Qt::Key_0 && qt <= Qt::Key_9) {
        // A keypad digit gets a range of its own: keypad 3 gives 0x63, while the 3 above the
        // letters gives '3'.
        if (event.modifiers() & Qt::KeypadModifier)
            return 0x60 + static_cast<uint32_t>(qt - Qt::Key_0);
        return static_cast<uint32_t>('0' + (qt - Qt::Key_0));
    }
    // F1 gives 0x70, and F5 gives 0x74.
    if (qt >= Qt::Key_F1 && qt <= Qt::Key_F24) return 0x70 + static_cast<uint32_t>(qt - Qt::Key_F1);
    for (const QtKey& known : kQtKeys)
        if (known.qt == qt) return known.key;
    // 0 means the key has no code, and keyPressEvent then records nothing.
    return 0;
}

HotkeyEdit::HotkeyEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    // Tab is a key it captures only with a modifier; the dialog keeps its focus order.
    setFocusPolicy(Qt::StrongFocus);
    Show();
}

void HotkeyEdit::SetHotkey(uint32_t modifiers, uint32_t key) {
    // Any other bits, such as the Windows key, are dropped, so the field never shows or stores
    // them.
    modifiers_ = modifiers & (kModAlt | kModControl | kModShift);
    key_ = key;
    Show();
}

void HotkeyEdit::Show() {
    const QString name =
        key_ == 0 ? QString() : QString::fromStdString(hotkeys::HotkeyName(modifiers_, key_));
    // The method returns when the text is unchanged, so pressing the same combination again
    // neither announces it again nor emits HotkeyChanged.
    if (name == text()) return;
    setText(name);  // a text change is what a screen reader reads in a focused field
    // A value-change event carrying the new name is sent as well as the text change.
    QAccessibleValueChangeEvent value(this, name);
    QAccessible::updateAccessibility(&value);
    emit HotkeyChanged();
}

bool HotkeyEdit::event(QEvent* event) {
    // Plain Tab and Shift+Tab leave the field; with Ctrl or Alt they are captured.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift is not in the mask, so Shift+Tab (Key_Backtab) also leaves the field. Ctrl+Tab and
        // Alt+Tab go on to keyPressEvent and are recorded.
        const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && mods == 0)
            return QWidget::event(event);
    }
    return QLineEdit::event(event);
}

void HotkeyEdit::keyPressEvent(QKeyEvent* event) {
    const int qt = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool plain = (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) == 0;
    // This repeats the test in event(), so a plain Tab that reaches this method is passed to
    // QLineEdit instead of being recorded.
    if ((qt == Qt::Key_Tab || qt == Qt::Key_Backtab) &&
        (mods & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Escape and Enter belong to the dialog.
    if (plain && (qt == Qt::Key_Escape || qt == Qt::Key_Return || qt == Qt::Key_Enter)) {
        // ignore() lets the event go on to the dialog, which accepts or rejects.
        event->ignore();
        return;
    }
    if (plain && qt == Qt::Key_Backspace) {
        SetHotkey(0, 0);
        return;
    }
    if (IsModifierKey(qt)) return;
    // Shift+Tab arrives as Key_Backtab, so it is stored as Tab with Shift: Ctrl+Shift+Tab gives
    // Ctrl and Shift with 0x09.
    const uint32_t key = qt == Qt::Key_Backtab ? 0x09 : VirtualKeyOf(*event);
    if (key == 0) return;
    // Only Ctrl, Alt and Shift are read, and Meta is left out. Ctrl+Shift+P gives
    // kModControl|kModShift with 'P'.
    uint32_t modifiers = 0;
    if (mods & Qt::ControlModifier) modifiers |= kModControl;
    if (mods & Qt::AltModifier) modifiers |= kModAlt;
    if (mods & Qt::ShiftModifier) modifiers |= kModShift;
    SetHotkey(modifiers, key);
}

}  // namespace lumen
