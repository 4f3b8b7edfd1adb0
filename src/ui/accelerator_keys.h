// The main window's keys (shell/accelerators.h) as Qt names them, both ways: a key press turned
// into our key id, and a command's key for a dialog that answers to it as the main window does.
#pragma once

#include <QKeySequence>
#include <Qt>

namespace lumen {

// Our key id for a named key (Space, arrows, F1...), or 0; letters and digits are not named.
int NamedKeyId(int qt_key);

// The key the main window gives `command`, or an empty sequence when it has none.
QKeySequence CommandKeys(int command);

}  // namespace lumen
