// The thirteen pages of the options dialog as data: for every control its id (its objectName),
// its label (the English text, looked up in the interface language) and the setting it edits,
// named by section and key only. Type, range, length and choices come from the settings schema,
// so a setting is described once.
#pragma once

#include <span>
#include <vector>

namespace lumen::store {
struct SettingRow;
}

namespace lumen::options {

enum class ControlKind {
    kHint,              // a text of the page
    kCheck,             // a check box over a bool setting
    kChoice,            // a drop-down list of the schema's choices
    kEditableChoice,    // the same, where a number may also be typed (taken only in range)
    kNumber,            // digits only, taken only in the schema's range
    kNumberAtLeastMin,  // digits only; below the minimum becomes the minimum
    kReal,              // a number with a fraction, shown without decimals, taken only in range
    kText,              // free text up to the schema's length
    kSecret,            // the same, shown as dots
    kFolder,            // a folder path with a Browse button
    kFile,              // a file path with a Browse button
    kDevice,            // the output device list
    kHotkeys,           // the Global Hotkeys page, acting at once
    kResetOrder,        // the button resetting the station and podcast order, acting at once
    kImpulseResponse,   // the impulse response file: its name shown, "..." acting at once
};

struct OptionControl {
    ControlKind kind;
    int id = 0;
    const char* label = "";  // English text key (the hint's text for kHint)
    const char* section = nullptr;
    const char* key = nullptr;
    int button_id = 0;  // folder, file and impulse response choosers
    const char* chooser_title = nullptr;
    const char* file_filter = nullptr;  // file choosers
    bool read_only = false;
    bool label_above = false;  // long labels go above their field rather than beside it
    // The setting's row, found from section and key.
    const store::SettingRow* Row() const;
};

struct OptionPage {
    const char* title;        // English tab label
    const char* object_name;  // the page widget
    std::vector<OptionControl> controls;
};

// The pages in tab order.
std::span<const OptionPage> OptionPages();

// Every setting row the pages edit, in page order (what OK copies).
std::vector<const store::SettingRow*> EditedRows();

}  // namespace lumen::options
