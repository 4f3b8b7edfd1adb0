// The rows of the built-in English/French text table, one array per registration group.
#pragma once

#include <span>

namespace lumen::text_data {

// One registration of a key in both languages.
//   key: the English text exactly as callers pass it (or a symbolic key).
//   en:  English display text; nullptr means "the key itself".
//   fr:  French display text; nullptr means the key is English-only (not registered in French).
struct TextRow {
    const char* key;
    const char* en;
    const char* fr;
};

// Registered in this order; a key registered again in a later group takes that group's text.
std::span<const TextRow> SymbolicTexts();
std::span<const TextRow> MessageTexts();
std::span<const TextRow> DialogOptionTexts();
std::span<const TextRow> MenuDialogTexts();

}  // namespace lumen::text_data
