/*
 * Builds the effect presets popup menu and registers the commands behind it. The Effect Presets
 * command reads the saved names, shows the menu at the pointer and runs the chosen command number
 * through the same command table. Load and delete items are numbered from their range's first id
 * by list position, so their handlers read the names again and act on that index. Saving asks for
 * a name and cleans it before storing.
 */
#include "shell/preset_routes.h"

#include <algorithm>

#include "base/command_ids.h"
#include "base/command_table.h"
#include "base/text_table.h"
#include "playback/effect_presets.h"
#include "playback/open_media.h"
#include "speech/speech_queue.h"

namespace lumen {

namespace {

using effects::kPresetMenuLimit;

void SaveAsNewPreset(UiPort& ui) {
    const auto typed = ui.AskText("savePresetDialog", text::LookUpText("Save Effect Preset"),
                                  text::LookUpText("Preset &name:"), "");
    // A cancelled dialog gives no value and returns at once. A name that cleans down to empty, or
    // a failed save, is skipped without speaking.
    if (!typed) return;
    const std::string name = effects::CleanPresetName(*typed);
    if (!name.empty() && effects::SavePreset(name))
        speech::speak(text::LookUpText("Saved preset") + " " + name, true);
}

// Acts on the index-th name of the list as it is now, if there is one.
void OnPreset(int index, bool (*act)(const std::string&, const std::filesystem::path&),
              const char* spoken) {
    const std::vector<std::string> names = effects::ReadPresetNames();
    // An index past the end of the current list does nothing. This covers names deleted since the
    // menu was built.
    if (index < 0 || index >= static_cast<int>(names.size())) return;
    const std::string& name = names[static_cast<size_t>(index)];
    // The action gets an empty path as its second argument. Only when it succeeds is the name
    // spoken and the effect tail updated.
    if (act(name, {})) {
        speech::speak(spoken + name, true);
        playback::UpdateEffectTail();
    }
}

}  // namespace

std::vector<PopupMenuItem> PresetMenuItems(const std::vector<std::string>& names) {
    std::vector<PopupMenuItem> items;
    // Only the first kPresetMenuLimit names get items; with 130 names and a limit of 100, names
    // 101 to 130 are not offered.
    const int shown = std::min(static_cast<int>(names.size()), kPresetMenuLimit);
    if (shown == 0) {
        PopupMenuItem none{text::LookUpText("(No presets saved)"), 0};
        none.enabled = false;
        items.push_back(none);
    } else {
        // The delete submenu mirrors the load items with the same offset, so the i-th name is
        // loaded by kLoadPresetFirst + i and deleted by kDeletePresetFirst + i.
        PopupMenuItem remove{text::LookUpText("&Delete preset"), 0};
        for (int i = 0; i < shown; ++i) {
            items.push_back({names[static_cast<size_t>(i)], cmd::kLoadPresetFirst + i});
            remove.submenu.push_back({names[static_cast<size_t>(i)], cmd::kDeletePresetFirst + i});
        }
        PopupMenuItem line;
        line.separator = true;
        items.push_back(line);
        items.push_back(std::move(remove));
    }
    PopupMenuItem line;
    line.separator = true;
    items.push_back(line);
    items.push_back({text::LookUpText("&Save current as new preset..."), cmd::kSavePreset});
    return items;
}

void RegisterPresetCommands(CommandTable& commands, UiPort& ui) {
    commands.Add({
        MakeCommand(cmd::kPresetsMenu, "Effect Presets",
                    [&ui, &commands] {
                        const int chosen =
                            ui.ShowPopupMenu(text::LookUpText("Effects"),
                                             PresetMenuItems(effects::ReadPresetNames()),
                                             PopupPlace::kPointerOverWindow);
                        // A result of 0 runs nothing; it is also the id of the disabled
                        // placeholder and of the delete submenu's parent. Any other id goes
                        // through its own row in the table.
                        if (chosen != 0) commands.Run(chosen);
                    }),
        MakeCommandRange(cmd::kLoadPresetFirst, cmd::kLoadPresetLast, "Load Preset",
                         [](const CommandCall& call) {
                             // call.index is used as the name's position, matching the i that
                             // PresetMenuItems added to the range's first id.
                             OnPreset(call.index, effects::LoadPreset, "Loaded preset ");
                         }),
        MakeCommandRange(cmd::kDeletePresetFirst, cmd::kDeletePresetLast, "Delete Preset",
                         [](const CommandCall& call) {
                             OnPreset(call.index, effects::DeletePreset, "Deleted preset ");
                         }),
        MakeCommand(cmd::kSavePreset, "Save Preset", [&ui] { SaveAsNewPreset(ui); }),
    });
}

}  // namespace lumen
