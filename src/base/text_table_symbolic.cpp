// Symbolic keys: button captions and language names shared by every dialog.
#include "base/text_table_data.h"

namespace lumen::text_data {

// Returns a span over a function-local constexpr array, so the 13 rows live for the whole program
// and the span can never dangle. Each row gives a key, then its English text, then its French
// text.
std::span<const TextRow> SymbolicTexts() {
    static constexpr TextRow kRows[] = {
        {"BTN_OK", "OK", "OK"},
        {"BTN_CANCEL", "Cancel", "Annuler"},
        {"BTN_CLOSE", "Close", "Fermer"},
        {"BTN_SAVE", "Save", "Enregistrer"},
        {"BTN_DELETE", "Delete", "Supprimer"},
        {"BTN_ADD", "Add", "Ajouter"},
        {"BTN_EDIT", "Edit", "Modifier"},
        {"BTN_REMOVE", "Remove", "Retirer"},
        {"BTN_YES", "Yes", "Oui"},
        {"BTN_NO", "No", "Non"},
        {"BTN_BROWSE", "Browse...", "Parcourir..."},
        {"LANG_ENGLISH", "English", "Anglais"},
        {"LANG_FRENCH", "French", "Français"},
    };
    return kRows;
}

}  // namespace lumen::text_data
