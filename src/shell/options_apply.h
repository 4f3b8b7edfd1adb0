// What OK in the options dialog does with the values the user chose: stores them in the
// program's settings in a fixed order, carries out what a changed value asks for at once (the
// output device, the volume limit, the seek unit and effect cycle, the file types, the effects,
// the audio configuration, the volume method, the language), then saves the settings file.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace lumen {

class UiPort;

namespace store {
struct Settings;
struct SettingRow;
}  // namespace store

struct OptionsPorts {
    UiPort* ui = nullptr;                     // the language notice
    std::function<void()> refresh_title;      // the main window's title
    std::function<void()> translate_menus;    // the menu bar, after a language change
    std::function<void(bool on)> file_types;  // register (true) or unregister every type
    std::filesystem::path settings_file;      // empty: nothing is saved
};

// `chosen` holds the settings with the dialog's values in `rows` (every other value as the
// program has it); `device` is the output device chosen, nullopt when the list had none.
// Returns whether the settings file was written.
bool ApplyOptions(const store::Settings& chosen, std::span<const store::SettingRow* const> rows,
                  std::optional<int> device, const OptionsPorts& ports);

// The "..." of the impulse response, which acts at once whatever becomes of the dialog: `path`
// becomes the setting and is loaded into the convolution reverb, which the playing stream then
// uses from its next block. False when the file cannot be loaded; the response in use stays.
bool TakeImpulseResponse(const std::string& path);

}  // namespace lumen
