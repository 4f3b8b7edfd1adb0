// The builder behind the rows of settings_schema.cpp: each row names its member of Settings,
// and its type is checked against the member's at compile time. Only the schema includes this.
#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "store/effect_parameter_table.h"
#include "store/settings.h"
#include "store/settings_schema.h"

namespace lumen::store::schema_rows {

// What Of returns and Row's constructor takes. T must be one of the types in SettingAccess, or
// storing `at` into SettingRow::field does not compile.
template <class T>
struct Target {
    // Filled from a captureless lambda, which converts to this function pointer.
    SettingField<T> at;
    int index;
};

// For a bool member this is bool, and for a std::array member the array type itself, which the
// indexed Of takes apart.
template <auto Member>
using MemberOf = std::remove_reference_t<decltype(std::declval<Settings&>().*Member)>;

// A plain member of Settings.
template <auto Member>
Target<MemberOf<Member>> Of() {
    // Index -1 marks a plain member, the same value SettingRow uses by default.
    return {[](Settings& s) -> MemberOf<Member>& { return s.*Member; }, -1};
}

// One element of an array member of Settings.
template <auto Member, int Index>
Target<typename MemberOf<Member>::value_type> Of() {
    using T = typename MemberOf<Member>::value_type;
    // An index outside the std::array's size stops compilation. A member without tuple_size, such
    // as a vector, cannot be used here at all.
    static_assert(Index >= 0 && Index < static_cast<int>(std::tuple_size_v<MemberOf<Member>>));
    return {[](Settings& s) -> T& { return (s.*Member)[Index]; }, Index};
}

// Sections read with the effect settings rather than at start-up.
inline constexpr std::array<std::string_view, 3> kEffectSections = {"DSPEffects", "DSPParams",
                                                                    "RecentFiles"};
// Sections their own module reads and writes.
inline constexpr std::array<std::string_view, 1> kOwnedSections = {"Hotkeys"};

// Exact, case-sensitive match against the two lists, so "DSPParams" gives kEffects, "Hotkeys"
// gives kKeptByOwner and "Playback" gives kMain.
inline SettingsGroup GroupOf(std::string_view section) {
    // Generic, so one lambda serves lists of different lengths.
    auto in = [&](const auto& list) {
        return std::find(list.begin(), list.end(), section) != list.end();
    };
    if (in(kEffectSections)) return SettingsGroup::kEffects;
    if (in(kOwnedSections)) return SettingsGroup::kKeptByOwner;
    return SettingsGroup::kMain;
}

// Fluent builder in which every setter returns *this so calls chain. The implicit conversion at
// the end lets a braced list of Rows initialise a vector<SettingRow>.
class Row {
public:
    template <class T>
    Row(const char* section, const char* key, SettingType type, Target<T> target) {
        row_.section = section;
        row_.key = key;
        row_.type = type;
        row_.field = target.at;
        row_.index = target.index;
        // The group comes from the section name alone, so no row sets it explicitly.
        row_.group = GroupOf(section);
    }

    Row& Default(double value) {
        row_.default_number = value;
        return *this;
    }
    // Only the pointer is kept, so the text must outlive the row, as string literals do.
    Row& Default(const char* text) {
        row_.default_text = text;
        return *this;
    }
    // The options dialog takes only values in the range; reading keeps any value.
    Row& Range(double minimum, double maximum) {
        // On its own this leaves clamp at kNone; Clamp and ElseDefault call it and then change
        // that.
        row_.ranged = true;
        row_.minimum = minimum;
        row_.maximum = maximum;
        return *this;
    }
    Row& Clamp(double minimum, double maximum) {
        Range(minimum, maximum);
        row_.clamp = SettingClamp::kClamp;
        return *this;
    }
    // The bounds are copied from the parameter table when the row is built.
    Row& ClampTo(const effects::EffectParameterRow& parameter) {
        return Clamp(parameter.minimum, parameter.maximum);
    }
    Row& ElseDefault(double minimum, double maximum) {
        Range(minimum, maximum);
        row_.clamp = SettingClamp::kElseDefault;
        return *this;
    }
    // The span does not own the choices, so the array needs static storage.
    Row& Choices(std::span<const SettingChoice> choices) {
        row_.choices = choices;
        return *this;
    }
    Row& Decimals(int decimals) {
        row_.decimals = decimals;
        return *this;
    }
    // The buffer size, terminator included.
    Row& Chars(size_t max_chars) {
        row_.max_chars = max_chars;
        return *this;
    }
    Row& Count(int count) {
        row_.count = count;
        return *this;
    }
    Row& KeepWhenEmpty() {
        row_.keep_when_empty = true;
        return *this;
    }
    Row& WriteOnly() {
        row_.write_only = true;
        return *this;
    }
    Row& AfterRead(void (*rule)(Settings&)) {
        row_.after_read = rule;
        return *this;
    }

    // Returns a copy of the accumulated row.
    operator SettingRow() const { return row_; }

private:
    SettingRow row_;
};

// Bool defaults are stored as 1.0 or 0.0 in default_number.
inline Row Bool(const char* section, const char* key, Target<bool> target, bool value) {
    return Row(section, key, SettingType::kBool, target).Default(value ? 1.0 : 0.0);
}
inline Row Int(const char* section, const char* key, Target<int> target, int value) {
    return Row(section, key, SettingType::kInt, target).Default(value);
}
// `value` is the fraction (0.02 for 2 %).
inline Row Percent(const char* section, const char* key, Target<float> target, double value) {
    return Row(section, key, SettingType::kPercent, target).Default(value);
}
inline Row Real(const char* section, const char* key, Target<float> target, double value,
                int decimals) {
    return Row(section, key, SettingType::kReal, target).Default(value).Decimals(decimals);
}
inline Row Text(const char* section, const char* key, Target<std::string> target, size_t max_chars,
                const char* value = "") {
    // Chars runs first, then Default(const char*), which stores the text default; it is empty
    // unless one is given.
    return Row(section, key, SettingType::kString, target).Chars(max_chars).Default(value);
}
inline Row Secret(const char* section, const char* key, Target<std::string> target,
                  size_t max_chars) {
    // No default is set, so default_text keeps its initial value.
    return Row(section, key, SettingType::kSecret, target).Chars(max_chars);
}
inline Row TextList(const char* section, const char* prefix,
                    Target<std::vector<std::string>> target, int count, size_t max_chars) {
    // The prefix goes into SettingRow::key; reading and writing append indices 0 to count − 1 to
    // it.
    return Row(section, prefix, SettingType::kStringList, target).Count(count).Chars(max_chars);
}

}  // namespace lumen::store::schema_rows
