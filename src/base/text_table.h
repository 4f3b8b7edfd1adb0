// The English/French text table. Every user-visible text is written in English at its use and
// looked up by that exact text (or a symbolic key such as "BTN_OK") in the table of the
// current language.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace lumen::text {

// Adds or replaces one entry. Null arguments and languages other than "en" and "fr" are
// ignored; a later registration of a key replaces the earlier text.
void RegisterText(const char* language, const char* key, const char* text);

// Registers the whole built-in table: symbolic keys, then messages, dialog and options texts,
// then menu and dialog texts. Later groups win for keys registered twice.
void BuildTextTables();

// Empties both tables (tests).
void ClearTextTables();

// Makes "fr" current when `code` is "fr"; an empty code picks the language of the locale
// (first set of LC_ALL, LC_MESSAGES, LANG: French when its language part is "fr"); anything
// else selects English.
void SetLanguage(std::string_view code);
// "en" or "fr".
std::string CurrentLanguage();
// The language the locale variables name, "fr" or "en".
std::string LanguageFromLocale();

// The text for `key` in the current language, else in the other one, else the key itself
// (empty when the key is longer than 511 characters). UTF-8.
std::string LookUpText(const char* key);
inline std::string LookUpText(const std::string& key) {
    return LookUpText(key.c_str());
}
// The text for `key` with its "%d" markers filled by `numbers` in order ("Found %d stations"
// with {3}: "Found 3 stations"). Markers without a number are left as they are.
std::string LookUpCounted(const char* key, std::initializer_list<long long> numbers);
// The same text; kept under this name for the speech queue's callers.
std::string LookUpTextUtf8(const char* key);

struct TextTableCounts {
    size_t english_keys = 0;
    size_t french_keys = 0;
    size_t english_registrations = 0;
    size_t french_registrations = 0;
};
TextTableCounts CountTexts();
// Whether `language`'s table holds `key` (tests and the layout audit).
bool HasText(const char* language, const char* key);

}  // namespace lumen::text
