// Puts the current language's texts on widgets built with their English texts.
#pragma once

class QWidget;
class QMenu;
class QMenuBar;

namespace lumen::text {

// Looks up the text of every control of the dialog (labels, buttons, group boxes, tab titles)
// and then the dialog's title, replacing each text that has a translation.
void TranslateDialog(QWidget* dialog);

// Translates every item of the menu and, recursively, of its submenus.
void TranslateMenu(QMenu* menu);
void TranslateMenu(QMenuBar* menu_bar);

}  // namespace lumen::text
