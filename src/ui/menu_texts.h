// Menu texts as the text table keeps them, "&Open...\tCtrl+O": the part before the tab is the
// item's text, the key after it becomes the item's shortcut. Menus draw the shortcut in their
// key column and screen readers read it as the item's key binding, apart from its name.
// Such shortcuts never act by themselves: the main window dispatches keys (see
// MainWindow::eventFilter), so it keeps them from firing.
#pragma once

class QAction;
class QMenu;
class QMenuBar;

namespace lumen {

// Remembers `key` on the item and shows its text in the current language.
void SetMenuItemText(QAction* action, const char* key);
// Remembers `key` on the menu and shows its title in the current language (an AccessibleMenu
// takes its title as its name).
void SetMenuTitle(QMenu* menu, const char* key);
// Shows every remembered text of the menus (and their submenus) in the current language.
void TranslateMenuTexts(QMenuBar* menu_bar);
void TranslateMenuTexts(QMenu* menu);

}  // namespace lumen
