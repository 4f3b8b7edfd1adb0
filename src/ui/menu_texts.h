// Menu texts as the text table keeps them, "&Open...\tCtrl+O": the part before the tab is the
// item's text, the key after it becomes the item's shortcut. Menus draw the shortcut in their
// key column and screen readers read it as the item's key binding, apart from its name.
// Such shortcuts never act by themselves: the main window dispatches keys (see
// MainWindow::eventFilter), so it keeps them from firing.
#pragma once

#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace lumen {

// Remembers `key` on the item and shows its text in the current language.
void SetMenuItemText(QAction* action, const char* key);
// Remembers `key` on the menu and shows its title in the current language; the title without
// its mnemonic is the menu's accessible name, so a screen reader names the menu it opens.
void SetMenuTitle(QMenu* menu, const char* key);
// Shows every remembered text of the menus (and their submenus) in the current language.
void TranslateMenuTexts(QMenuBar* menu_bar);
void TranslateMenuTexts(QMenu* menu);

// "Text\tKey" split in two ("Key" empty when there is no tab).
struct MenuText {
    QString text;
    QString key;
};
MenuText SplitMenuText(const QString& text);

}  // namespace lumen
