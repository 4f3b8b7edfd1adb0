// Reading, correcting and writing settings row by row, as the schema describes them.
#include "store/settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "platform/secret_store.h"
#include "store/settings_schema.h"

namespace lumen::store {

namespace {

// Reals are read as text of at most this many characters (terminator included).
constexpr size_t kRealChars = 32;
// A protected secret takes more room in the file than in the clear.
constexpr size_t kProtectedGrowth = 4;

// Joins section and key with a slash, so reading and writing pass the same name to UnprotectSecret
// and ProtectSecret.
std::string SecretName(const SettingRow& row) {
    return std::string(row.section) + "/" + row.key;
}

// The index follows the key with no separator and counts from 0; key "K" and index 3 give "K3".
std::string ListKey(const SettingRow& row, size_t index) {
    return row.key + std::to_string(index);
}

// std::clamp would pass NaN through unchanged because every comparison with it is false, so NaN is
// mapped to the minimum here first.
float ClampReal(const SettingRow& row, float value) {
    const float minimum = static_cast<float>(row.minimum);
    if (std::isnan(value)) return minimum;
    return std::clamp(value, minimum, static_cast<float>(row.maximum));
}

// With kElseDefault, an out-of-range value is replaced by the default rather than the nearest
// bound: with range 1..10 and default 5, a value of 12 becomes 5, while any other clamp mode gives
// 10.
int ClampInt(const SettingRow& row, int value) {
    const int minimum = static_cast<int>(row.minimum);
    const int maximum = static_cast<int>(row.maximum);
    if (row.clamp == SettingClamp::kElseDefault)
        return value < minimum || value > maximum ? static_cast<int>(row.default_number) : value;
    return std::clamp(value, minimum, maximum);
}

// The percentage written for a fraction (rounded half up, as the file has always had it).
int WholePercent(float fraction) {
    // Truncation after adding 0.5 rounds halves up for non-negative fractions: 0.125 gives 12.5 +
    // 0.5 = 13.
    return static_cast<int>(fraction * 100.0f + 0.5f);
}

}  // namespace

// Each schema row sets its member through ResetSetting; members with no row keep their in-class
// initializers.
Settings::Settings() {
    for (const SettingRow& row : SettingsSchema()) ResetSetting(row, *this);
}

// Each slot is filled by the table row with that id; ids absent from the table stay 0 from
// value-initialization.
std::array<float, effects::kEffectParameterCount> Settings::DefaultDspParams() {
    std::array<float, effects::kEffectParameterCount> values{};
    for (const auto& row : effects::EffectParameterTable())
        values[static_cast<size_t>(row.id)] = row.default_value;
    return values;
}

// A linear search of the schema for a DSPParams row whose index equals id; the returned pointer is
// the schema row's own key.
const char* DspParamKey(int id) {
    for (const SettingRow& row : SettingsSchema())
        if (row.index == id && std::string_view(row.section) == "DSPParams") return row.key;
    return "";
}

// from_chars ignores the locale but accepts neither leading blanks nor '+', so both are skipped
// here first. It stops at the first character it cannot use, so "  +1.5x" reads as 1.5. Empty
// text, text with no number, and inf or nan all give 0.
float ParseReal(std::string_view text) {
    text = text.substr(0, 31);
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\f' || text[i] == '\v'))
        ++i;
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0.0;
    auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (result.ec != std::errc() || !std::isfinite(value)) return 0.0f;
    // Values beyond float range would become infinite; they are clamped by every caller anyway.
    value = std::clamp(value, -3.0e38, 3.0e38);
    return static_cast<float>(value);
}

// Fixed format with `decimals` digits, as %.Nf gives: 2.5 with 2 decimals is "2.50". A value whose
// text would not fit in 64 characters gives "0".
std::string FormatReal(double value, int decimals) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return "0";
    std::string text(buffer, result.ptr);
    // printf prints a rounded negative zero as "-0.0"; keep that, it reads back as 0 all the same.
    return text;
}

// row.type selects which member type SettingValue is asked for; string lists are emptied rather
// than given default text.
void ResetSetting(const SettingRow& row, Settings& settings) {
    switch (row.type) {
        case SettingType::kBool:
            SettingValue<bool>(settings, row) = row.default_number != 0.0;
            break;
        case SettingType::kInt:
            SettingValue<int>(settings, row) = static_cast<int>(row.default_number);
            break;
        case SettingType::kPercent:
        case SettingType::kReal:
            SettingValue<float>(settings, row) = static_cast<float>(row.default_number);
            break;
        case SettingType::kString:
        case SettingType::kSecret:
            SettingValue<std::string>(settings, row) = row.default_text;
            break;
        case SettingType::kStringList:
            SettingValue<std::vector<std::string>>(settings, row).clear();
            break;
    }
}

// Clamping applies only to int, percent and real rows; a clamp on any other type is ignored. The
// after_read hook runs last, so it sees the clamped value.
void CorrectSetting(const SettingRow& row, Settings& settings) {
    if (row.clamp != SettingClamp::kNone) {
        if (row.type == SettingType::kInt) {
            int& value = SettingValue<int>(settings, row);
            value = ClampInt(row, value);
        } else if (row.type == SettingType::kPercent || row.type == SettingType::kReal) {
            float& value = SettingValue<float>(settings, row);
            value = ClampReal(row, value);
        }
    }
    if (row.after_read != nullptr) row.after_read(settings);
}

void ReadSetting(const IniDocument& ini, const SettingRow& row, Settings& settings) {
    const char* section = row.section;
    const char* key = row.key;
    switch (row.type) {
        // Read through GetInt, so any non-zero leading integer is true and "abc" is false; a
        // missing or empty value gives the default.
        case SettingType::kBool:
            SettingValue<bool>(settings, row) =
                ini.GetInt(section, key, row.default_number != 0.0 ? 1 : 0) != 0;
            break;
        case SettingType::kInt:
            SettingValue<int>(settings, row) =
                ini.GetInt(section, key, static_cast<int>(row.default_number));
            break;
        case SettingType::kPercent: {
            // The default fraction is stored as a whole percent for the lookup: a default of 0.8
            // gives 80, and a stored 75 reads back as 0.75.
            const int fallback = static_cast<int>(std::lround(row.default_number * 100.0));
            SettingValue<float>(settings, row) =
                static_cast<float>(ini.GetInt(section, key, fallback)) / 100.0f;
            break;
        }
        case SettingType::kReal: {
            const std::optional<std::string> text = ini.Get(section, key);
            // This returns rather than breaks, so the current value is kept and CorrectSetting is
            // not run. Without keep_when_empty, an empty value parses as 0.
            if (row.keep_when_empty && (!text || text->empty())) return;
            SettingValue<float>(settings, row) = text ? ParseReal(CutToChars(*text, kRealChars - 1))
                                                      : static_cast<float>(row.default_number);
            break;
        }
        case SettingType::kString:
            SettingValue<std::string>(settings, row) =
                ini.GetString(section, key, row.default_text, row.max_chars);
            break;
        case SettingType::kSecret: {
            // The value may be protected or typed in the clear by hand.
            const std::string stored =
                ini.GetString(section, key, row.default_text, row.max_chars * kProtectedGrowth);
            SettingValue<std::string>(settings, row) =
                CutToChars(platform::UnprotectSecret(SecretName(row), stored), row.max_chars - 1);
            break;
        }
        case SettingType::kStringList: {
            auto& list = SettingValue<std::vector<std::string>>(settings, row);
            list.clear();
            for (size_t i = 0; i < static_cast<size_t>(row.count); ++i) {
                // Entries 0..count-1 are read; missing or empty ones are skipped, so gaps close up
                // and later entries move forward.
                std::string entry = ini.GetString(section, ListKey(row, i), "", row.max_chars);
                if (!entry.empty()) list.push_back(std::move(entry));
            }
            break;
        }
    }
    // Every type except a kept empty real reaches the correction step.
    CorrectSetting(row, settings);
}

std::string SettingText(const Settings& settings, const SettingRow& row) {
    switch (row.type) {
        case SettingType::kBool:
            // Secrets come back in the clear here; only WriteSetting protects them.
            return SettingValue<bool>(settings, row) ? "1" : "0";
        case SettingType::kInt:
            return std::to_string(SettingValue<int>(settings, row));
        case SettingType::kPercent:
            return std::to_string(WholePercent(SettingValue<float>(settings, row)));
        case SettingType::kReal:
            return FormatReal(SettingValue<float>(settings, row), row.decimals);
        case SettingType::kString:
        case SettingType::kSecret:
            return SettingValue<std::string>(settings, row);
        // Each entry is followed by a newline, and at most count entries are included.
        case SettingType::kStringList: {
            std::string text;
            const auto& list = SettingValue<std::vector<std::string>>(settings, row);
            for (size_t i = 0; i < list.size() && i < static_cast<size_t>(row.count); ++i)
                text += list[i] + "\n";
            return text;
        }
    }
    return {};
}

void WriteSetting(const SettingRow& row, const Settings& settings, IniDocument& ini) {
    switch (row.type) {
        case SettingType::kSecret: {
            const std::string& plain = SettingValue<std::string>(settings, row);
            // An empty secret is written as an empty value, so it is never protected.
            ini.Set(
                row.section, row.key,
                plain.empty() ? std::string() : platform::ProtectSecret(SecretName(row), plain));
            break;
        }
        case SettingType::kStringList: {
            // The whole section is emptied first, including keys this row does not write, so
            // entries beyond a shortened list do not linger at higher indices.
            ini.ClearSection(row.section);
            const auto& list = SettingValue<std::vector<std::string>>(settings, row);
            for (size_t i = 0; i < list.size() && i < static_cast<size_t>(row.count); ++i)
                ini.Set(row.section, ListKey(row, i), list[i]);
            break;
        }
        default:
            ini.Set(row.section, row.key, SettingText(settings, row));
            break;
    }
}

void ReadMainSettings(const IniDocument& ini, Settings& settings) {
    // Rows marked write_only are written by WriteSettings but never read back.
    for (const SettingRow& row : SettingsSchema())
        if (row.group == SettingsGroup::kMain && !row.write_only) ReadSetting(ini, row, settings);
}

void ReadEffectSettings(const IniDocument& ini, Settings& settings) {
    for (const SettingRow& row : SettingsSchema())
        if (row.group == SettingsGroup::kEffects && !row.write_only)
            ReadSetting(ini, row, settings);
}

void WriteSettings(const Settings& settings, IniDocument& ini) {
    // Rows of owner-kept sections are never touched, so their content in the loaded document
    // survives the save.
    for (const SettingRow& row : SettingsSchema())
        if (row.group != SettingsGroup::kKeptByOwner) WriteSetting(row, settings, ini);
}

}  // namespace lumen::store
