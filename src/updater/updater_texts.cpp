/*
 * Gives the updater's own messages in French when the interface language is "fr" and in English
 * otherwise; keys not listed here go to the program's text table.
 */
#include "updater/updater_texts.h"

#include <cstring>

#include "base/text_table.h"

namespace lumen::updater {

namespace {

struct UpdaterTextRow {
    // The English key is also the English text.
    const char* key;
    const char* french;
};

constexpr UpdaterTextRow kTexts[] = {
    {kNoChecksumList,
     "La mise à jour n'a pas été installée : la version ne publie aucune liste de sommes de "
     "contrôle SHA-256, le téléchargement ne peut donc pas être vérifié."},
    {kNotInChecksumList,
     "La mise à jour n'a pas été installée : la liste de sommes de contrôle de la version ne "
     "nomme pas le fichier à télécharger, il ne peut donc pas être vérifié."},
    {kChecksumMismatch,
     "La mise à jour n'a pas été installée : le fichier téléchargé ne correspond pas à la somme "
     "de contrôle SHA-256 publiée avec la version. Le fichier a été supprimé."},
    {kInstalledByPackage,
     "Cette copie de Lumenplayer a été installée par un paquet et son dossier ne peut pas être "
     "modifié. Veuillez la mettre à jour avec le gestionnaire de paquets qui l'a installée."},
};

}  // namespace

std::string UpdaterText(const char* key) {
    for (const UpdaterTextRow& row : kTexts) {
        // Keys are compared by content with strcmp, so any pointer to an equal string matches its
        // row.
        if (std::strcmp(row.key, key) != 0) continue;
        return text::CurrentLanguage() == "fr" ? row.french : row.key;
    }
    // A key not in kTexts falls through to the program's text table.
    return text::LookUpText(key);
}

}  // namespace lumen::updater
