// The key-capture control of the hotkey dialog: pressing a combination shows (and so tells a
// screen reader) its name, as "Ctrl+Alt+P"; Tab and Shift+Tab still move the focus, Backspace
// alone clears it. The value is a stored modifier set and a virtual-key code.
#pragma once

#include <QLineEdit>

#include <cstdint>

namespace lumen {

class HotkeyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit HotkeyEdit(QWidget* parent = nullptr);

    // Modifiers as stored (Alt 1, Ctrl 2, Shift 4); the Windows key is not shown and is dropped.
    void SetHotkey(uint32_t modifiers, uint32_t key);
    uint32_t modifiers() const { return modifiers_; }
    uint32_t key() const { return key_; }

Q_SIGNALS:
    void HotkeyChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Show();

    uint32_t modifiers_ = 0;
    uint32_t key_ = 0;
};

// The virtual-key code of a key event (0 when the key has none): from the X11 key symbol when
// the platform gives it, else from Qt's key.
uint32_t VirtualKeyOf(const QKeyEvent& event);

}  // namespace lumen
