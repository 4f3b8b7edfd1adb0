// Menu 100 (the menu bar) and the tray menu, as data: English texts (translated when shown),
// with the key name after a tab as the item's shortcut text.
#pragma once

#include <vector>

namespace lumen {

struct MenuItem {
    const char* text = nullptr;  // nullptr: a separator
    int command = 0;             // 0 for a submenu or a separator
    bool checkable = false;
    std::vector<MenuItem> submenu;
    const char* object_name = nullptr;  // for submenus rebuilt at run time
};

std::vector<MenuItem> MainMenu();
std::vector<MenuItem> TrayMenu();
// The pop-up menu of a right click on a shown video.
std::vector<MenuItem> VideoPopupMenu();

}  // namespace lumen
