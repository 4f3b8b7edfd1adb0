// Menus that a screen reader reads in full. Qt's own description of menus (6.4) leaves out
// what Orca needs in three places, so the program's menus describe themselves:
// - a checkable item said nothing when off (only "checked" was passed on): checkable items are
//   check boxes, read "checked" or "not checked";
// - the key binding was one field, where Orca reads "mnemonic;path;accelerator" and speaks
//   only the accelerator: the item's shortcut goes in that third field;
// - the menu's name is its title without the mnemonic, so opening a menu names it.
// Everything else (geometry, states, actions, the tree of menus and items) follows Qt's own.
#pragma once

#include <QMenu>

class QMenuBar;

namespace lumen {

class AccessibleMenu : public QMenu {
    Q_OBJECT
public:
    explicit AccessibleMenu(QWidget* parent = nullptr);

    // Tells the screen reader again which item is current (after the window behind the menu
    // took the focus for a moment, as it does when another menu of the menu bar opens).
    void AnnounceActiveItem();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The menu bar this menu drops from, or nullptr (a submenu, a pop-up menu).
    QMenuBar* OpeningMenuBar() const;
};

// Makes AccessibleMenu and its items describe themselves as above. Once per process; later
// calls do nothing.
void InstallMenuAccessibility();

}  // namespace lumen
