/*
 * Holds one key-to-text map per language and a flag choosing the current one. BuildTextTables
 * empties both maps and registers the four data groups row by row, each row going to English and
 * to French. A lookup tries the current table, then the other, then returns the key itself, so a
 * missing translation still shows some text. SetLanguage only flips an atomic flag, so threads
 * reading the built tables see the language change without taking a lock.
 */
#include "base/text_table.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "base/text_table_data.h"

namespace lumen::text {

namespace {

struct LanguageTable {
    std::unordered_map<std::string, std::string> texts;
    // Counts every RegisterText call, so a key registered twice counts twice here but once in
    // texts.
    size_t registrations = 0;
};

// Built once at start on the main thread, then only read (from any thread).
LanguageTable g_english;
LanguageTable g_french;
std::atomic<bool> g_french_current{false};

LanguageTable* TableFor(std::string_view language) {
    if (language == "en") return &g_english;
    if (language == "fr") return &g_french;
    return nullptr;
}

constexpr size_t kMaxKeyChars = 511;

size_t CountChars(const char* text) {
    size_t chars = 0;
    for (const char* p = text; *p != '\0'; ++p)
        if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++chars;
    return chars;
}

void RegisterGroup(std::span<const text_data::TextRow> rows) {
    for (const text_data::TextRow& row : rows) {
        // A null English text falls back to the key; a null French text is ignored by
        // RegisterText, leaving that key English-only.
        RegisterText("en", row.key, row.en != nullptr ? row.en : row.key);
        RegisterText("fr", row.key, row.fr);
    }
}

}  // namespace

void RegisterText(const char* language, const char* key, const char* text) {
    if (language == nullptr || key == nullptr || text == nullptr) return;
    LanguageTable* table = TableFor(language);
    if (table == nullptr) return;
    table->texts[key] = text;
    ++table->registrations;
}

void BuildTextTables() {
    ClearTextTables();
    RegisterGroup(text_data::SymbolicTexts());
    RegisterGroup(text_data::MessageTexts());
    RegisterGroup(text_data::DialogOptionTexts());
    RegisterGroup(text_data::MenuDialogTexts());
}

void ClearTextTables() {
    g_english = {};
    g_french = {};
}

std::string LanguageFromLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || value[0] == '\0') continue;
        std::string_view locale(value);
        // The language part ends at the first "_", "." or "@": "fr_CA.UTF-8" gives "fr". The first
        // non-empty variable decides, even when it names neither language.
        std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
        return language == "fr" ? "fr" : "en";
    }
    return "en";
}

void SetLanguage(std::string_view code) {
    std::string chosen = code.empty() ? LanguageFromLocale() : std::string(code);
    g_french_current.store(chosen == "fr");
}

std::string CurrentLanguage() {
    return g_french_current.load() ? "fr" : "en";
}

std::string LookUpText(const char* key) {
    if (key == nullptr) return {};
    const bool french = g_french_current.load();
    const LanguageTable& current = french ? g_french : g_english;
    const LanguageTable& other = french ? g_english : g_french;
    if (auto found = current.texts.find(key); found != current.texts.end()) return found->second;
    if (auto found = other.texts.find(key); found != other.texts.end()) return found->second;
    if (CountChars(key) > kMaxKeyChars) return {};
    return key;
}

std::string LookUpCounted(const char* key, std::initializer_list<long long> numbers) {
    std::string text = LookUpText(key);
    std::size_t from = 0;
    for (long long n : numbers) {
        // Each search starts after the previous replacement, so markers fill left to right: "%d of
        // %d" with {2, 5} gives "2 of 5"; numbers beyond the last marker are ignored.
        const std::size_t at = text.find("%d", from);
        if (at == std::string::npos) break;
        const std::string digits = std::to_string(n);
        text.replace(at, 2, digits);
        from = at + digits.size();
    }
    return text;
}

std::string LookUpTextUtf8(const char* key) {
    return LookUpText(key);
}

TextTableCounts CountTexts() {
    return {g_english.texts.size(), g_french.texts.size(), g_english.registrations,
            g_french.registrations};
}

bool HasText(const char* language, const char* key) {
    const LanguageTable* table = TableFor(language != nullptr ? language : "");
    return table != nullptr && key != nullptr && table->texts.count(key) > 0;
}

}  // namespace lumen::text
