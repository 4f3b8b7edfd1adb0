// The effect presets' commands: the P menu (load, delete, save as new) and its items.
#pragma once

#include <string>
#include <vector>

#include "base/ui_port.h"

namespace lumen {

class CommandTable;

// The P menu for `names`: the first 100 to load, then a separator and "&Delete preset" with the
// first 100 again (or one disabled "(No presets saved)" without any), then a separator and
// "&Save current as new preset...". Texts in the interface language.
std::vector<PopupMenuItem> PresetMenuItems(const std::vector<std::string>& names);

void RegisterPresetCommands(CommandTable& commands, UiPort& ui);

}  // namespace lumen
