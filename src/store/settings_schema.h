// The settings schema: one row per setting of Lumenplayer.ini (section, key, type, default,
// range or choices, correction rule, and the member of Settings that holds it). Reading,
// writing and correcting the settings are driven by it, and so are the options pages.
// Adding a setting is one row in settings_schema.cpp plus its member in Settings.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumen::store {

struct Settings;
class IniDocument;

// How a value is kept in the file.
enum class SettingType {
    kBool,        // "1" or "0"; any non-zero integer reads as true
    kInt,         // a decimal integer ("12abc" reads as 12)
    kPercent,     // a fraction in the program, a whole percentage in the file
    kReal,        // a number written with `decimals` digits after the point
    kString,      // text, read into a buffer of `max_chars` characters (terminator included)
    kSecret,      // text kept protected in the file; a value typed in the clear is accepted
    kStringList,  // keys `key`0 .. `key`(count - 1); empty entries are skipped when read, and
                  // the section is emptied before the list is written
};

// What reading does with a value outside [minimum, maximum].
enum class SettingClamp {
    kNone,         // kept: the range only bounds what the options dialog takes
    kClamp,        // moved to the nearer end of the range
    kElseDefault,  // replaced by the default
};

// Which load reads the row: the main settings at start-up, the effect settings and recent
// files once the audio output runs, or neither: keys of a section that its own module reads and
// writes on its own (the hotkeys), described here for the options dialog but never loaded or
// saved with the rest.
enum class SettingsGroup { kMain, kEffects, kKeptByOwner };

// One item of a fixed choice list of the options dialog.
struct SettingChoice {
    const char* label;  // shown as it is (these lists are not translated)
    double value;       // numbers, in the unit of the member (a fraction for a percentage)
    const char* text;   // strings: the stored text; nullptr for numbers
};

// The member a row reads and writes.
template <class T>
using SettingField = T& (*)(Settings&);
using SettingAccess =
    std::variant<SettingField<bool>, SettingField<int>, SettingField<float>,
                 SettingField<std::string>, SettingField<std::vector<std::string>>>;

struct SettingRow {
    const char* section = "";
    const char* key = "";  // for a string list, the prefix of its keys
    SettingType type = SettingType::kBool;
    SettingsGroup group = SettingsGroup::kMain;
    SettingAccess field;
    int index = -1;  // the element of an array member (seek units, effect parameters), else -1

    double default_number = 0.0;    // bool (0 or 1), int, percent and real rows
    const char* default_text = "";  // string rows

    bool ranged = false;  // minimum and maximum apply
    double minimum = 0.0;
    double maximum = 0.0;
    SettingClamp clamp = SettingClamp::kNone;
    std::span<const SettingChoice> choices;

    int decimals = 0;              // real rows
    size_t max_chars = 0;          // string, secret and string list rows
    int count = 0;                 // string list rows: number of keys
    bool keep_when_empty = false;  // a missing or empty value leaves the member as it is
    bool write_only = false;       // written at every save but never read (found afresh)
    // A rule involving other settings, applied after the row is read and corrected (the rows
    // it looks at come before it in the table).
    void (*after_read)(Settings&) = nullptr;
};

// Every row, in file order.
std::span<const SettingRow> SettingsSchema();
// The row of a key (names compared as the file compares them), nullptr when there is none.
// A string list is found by its prefix.
const SettingRow* FindSetting(std::string_view section, std::string_view key);

// The member behind a row; T must be the member's type (bool, int, float, std::string or
// std::vector<std::string>).
template <class T>
T& SettingValue(Settings& settings, const SettingRow& row) {
    return std::get<SettingField<T>>(row.field)(settings);
}
template <class T>
const T& SettingValue(const Settings& settings, const SettingRow& row) {
    // The accessors only take the member's address.
    return std::get<SettingField<T>>(row.field)(const_cast<Settings&>(settings));
}

// Sets the member to the row's default.
void ResetSetting(const SettingRow& row, Settings& settings);
// Applies the row's range rule and its rule involving other settings, as reading does.
void CorrectSetting(const SettingRow& row, Settings& settings);
// Reads the row's key (keys, for a list) into the member and corrects it.
void ReadSetting(const IniDocument& ini, const SettingRow& row, Settings& settings);
// The text written for a row, a secret in the clear (writing protects it); for a string list,
// the entries written, one per line.
std::string SettingText(const Settings& settings, const SettingRow& row);
// Writes the row's key (keys, for a list) into the document.
void WriteSetting(const SettingRow& row, const Settings& settings, IniDocument& ini);

}  // namespace lumen::store
