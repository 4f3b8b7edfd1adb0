// Text table rows: dialogs and options (options pages, status bar, presets, scheduler, misc).
#include "base/text_table_data.h"

namespace lumen::text_data {

// Returns one static array of rows for the options pages, status bar, presets, song history,
// scheduler, bookmarks, playlist manager, seek units, help commands and the yt-dlp self-test,
// registered third of the four groups by BuildTextTables. Most rows leave the English text null,
// so the key itself is shown in English. A few give an English text that differs from their key,
// and a lookup of that key then shows the given text in place of the key. The last row has no
// French text, so only English registers it and a French lookup falls back to the English table.
// The array is constexpr with static storage, so the returned span stays valid.
std::span<const TextRow> DialogOptionTexts() {
    // One row per line reads best in a table.
    // clang-format off
    static constexpr TextRow kRows[] = {
        // Options dialog: tabs
        {"Playback", nullptr, "Lecture"},
        {"Recording", nullptr, "Enregistrement"},
        {"Downloads", nullptr, "Téléchargements"},
        {"Speech", nullptr, "Parole"},
        {"Movement", nullptr, "Mouvement"},
        {"Global Hotkeys", nullptr, "Raccourcis globaux"},
        {"Effects", nullptr, "Effets"},
        {"Advanced", nullptr, "Avancé"},
        {"SoundTouch", nullptr, "SoundTouch"},
        {"Speedy", nullptr, "Speedy"},
        {"Signalsmith", nullptr, "Signalsmith"},
        {"MIDI", nullptr, "MIDI"},
        {"Options", nullptr, "Options"},

        // Options dialog: Playback page
        {"&Output device:", nullptr, "&Sortie audio :"},
        {"&Allow volume above 100%", nullptr, "&Autoriser le volume au-dessus de 100%"},
        {"&Remember playback state on exit", nullptr, "&Mémoriser l'état de lecture en quittant"},
        {"Remember p&osition if longer than:", nullptr,
         "Mémoriser la p&osition si plus long que :"},
        {"&Bring window to front when opening files", nullptr,
         "Amener la fenêtre au &premier plan à l'ouverture de fichiers"},
        {"&Load all files in folder when opening single file", nullptr,
         "&Charger tous les fichiers du dossier à l'ouverture d'un fichier unique"},
        {"&Minimize to system tray", nullptr, "&Réduire dans la barre d'état système"},
        {"Show &track name in window title", nullptr,
         "Afficher le nom du morceau dans le &titre de la fenêtre"},
        {"Auto-ad&vance to next playlist item", nullptr,
         "Passer automatiquement à l'élément sui&vant de la liste de lecture"},
        {"&Follow playback in playlist dialog", nullptr,
         "Suivre la lecture dans la &fenêtre de la liste de lecture"},
        {"Check for &updates on startup", nullptr, "Vérifier les mises à &jour au démarrage"},
        {"Allow &multiple instances", nullptr, "Autoriser plusieurs &instances simultanées"},
        {"Register all supported &file types", nullptr,
         "Associer tous les types de fic&hiers reconnus"},
        {"Re&wind on pause (ms):", nullptr, "Recul à la mise en pa&use (ms) :"},
        {"Volu&me step:", nullptr, "Incrément de vo&lume :"},
        {"Lan&guage:", nullptr, "Lan&gue de l'interface :"},

        // Options dialog: Recording page
        {"Record audio output to file. Press R to toggle recording.", nullptr,
         "Enregistrer la sortie audio dans un fichier. Appuyez sur R pour activer ou désactiver "
         "l'enregistrement."},
        {"&Output folder:", nullptr, "Dossier de s&ortie :"},
        {"&Browse...", nullptr, "&Parcourir..."},
        {"Filename &template:", nullptr, "&Modèle de nom de fichier :"},
        {"(Uses strftime format: %Y=year, %m=month, %d=day, %H=hour, %M=min, %S=sec)",
         "(Available: {year}, {month}, {day}, {hour}, {minute}, {second})",
         "(Disponibles : {année}, {mois}, {jour}, {heure}, {minute}, {seconde})"},
        {"&Format:", nullptr, "&Format :"},
        {"&Bitrate:", nullptr, "Débit &binaire :"},
        {"(Bitrate only applies to MP3 and OGG formats)", nullptr,
         "(Le débit ne s'applique qu'aux formats MP3 et OGG)"},

        // Options dialog: Downloads page
        {"Configure podcast episode download settings.", nullptr,
         "Configurer les paramètres de téléchargement des épisodes de podcast."},
        {"&Downloads folder:", nullptr, "&Dossier des téléchargements :"},
        {"&Organize downloads into folders by feed title", nullptr,
         "&Organiser les téléchargements en dossiers par titre de flux"},

        // Options dialog: Speech page
        {"Configure speech feedback for various events.", nullptr,
         "Configurer le retour vocal pour divers événements."},
        {"&Announce track changes", nullptr, "&Annoncer les changements de piste"},
        {"Speak &volume when adjusted", nullptr, "Énoncer le &volume lors du réglage"},
        {"Speak &effect value when adjusted", nullptr,
         "Énoncer la valeur de l'&effet lors du réglage"},

        // Options dialog: Movement page
        {"Seek amounts (use , and . to cycle):", nullptr,
         "Valeurs de saut (utilisez , et . pour les parcourir) :"},
        {"&1 second", nullptr, "&1 seconde"},
        {"&5 seconds", nullptr, "&5 secondes"},
        {"1&0 seconds", nullptr, "1&0 secondes"},
        {"&30 seconds", nullptr, "&30 secondes"},
        {"1 &minute", nullptr, "1 &minute"},
        {"5 m&inutes", nullptr, "5 m&inutes"},
        {"10 min&utes", nullptr, "10 min&utes"},
        {"3&0 minutes", nullptr, "30 minut&es"},
        {"1 &hour", nullptr, "1 &heure"},
        {"1 &track", nullptr, "1 &piste"},
        {"5 t&racks", nullptr, "5 pis&tes"},
        {"10 trac&ks", nullptr, "10 piste&s"},
        {"1 c&hapter (if available)", nullptr, "1 ch&apitre (si disponible)"},

        // Options dialog: Global Hotkeys page
        {"&Enable global hotkeys", nullptr, "Activer les raccourcis &globaux"},
        {"&Add...", nullptr, "&Ajouter..."},
        {"&Edit...", nullptr, "&Modifier..."},
        {"&Remove", nullptr, "&Retirer"},
        {"Global hotkeys need X11: this Wayland session does not let a program grab keys. "
         "Media keys still work through MPRIS.",
         nullptr,
         "Les raccourcis globaux demandent X11 : cette session Wayland ne laisse pas un "
         "programme capturer des touches. Les touches multimédia fonctionnent toujours par "
         "MPRIS."},
        {"Global hotkeys need an X11 display, and none was found.", nullptr,
         "Les raccourcis globaux demandent un affichage X11, et aucun n'a été trouvé."},
        {"Global &Hotkeys...", nullptr, "&Raccourcis globaux..."},

        // Options dialog: Effects page
        {"Stream effects ([ ] to cycle, Up/Down to adjust):", nullptr,
         "Effets de flux ([ ] pour parcourir, Haut/Bas pour ajuster) :"},
        {"&Volume (0-400%)", nullptr, "&Volume (0-400%)"},
        {"&Pitch (-12 to +12 semitones)", nullptr, "T&onalité (-12 à +12 demi-tons)"},
        {"&Tempo (-50% to +100%)", nullptr, "&Tempo (-50% à +100%)"},
        {"Playback &Rate (0.5x - 2x)", nullptr, "Vitesse de lect&ure (0,5x - 2x)"},
        {"Step:", nullptr, "Pas :"},
        {"DSP effects (enable to add their parameters to cycle list):", nullptr,
         "Effets DSP (activez-les pour ajouter leurs paramètres au cycle) :"},
        {"Re&verb:", nullptr, "Réver&bération :"},
        {"&Echo", nullptr, "É&cho"},
        {"E&Q (Bass/Mid/Treble)", nullptr, "É&Q (graves/médiums/aigus)"},
        {"&Compressor", nullptr, "Com&presseur"},
        {"&Stereo Width (0-200%)", nullptr, "&Largeur stéréo (0-200%)"},
        {"Ce&nter Cancel (-100 to +100%)", nullptr, "Suppressio&n du centre (-100 à +100%)"},
        {"&3D Audio (HRTF/Binaural)", nullptr, "Audio &3D (HRTF/binaural)"},
        {"Co&nvolution Reverb", nullptr, "Réverbér&ation à convolution"},
        {"IR File:", nullptr, "Fichier IR :"},

        // Options dialog: Advanced page
        {"Audio buffer settings (changes apply on next file load):", nullptr,
         "Réglages du tampon audio (appliqués au prochain chargement de fichier) :"},
        {"&Buffer size:", nullptr, "&Taille du tampon :"},
        {"&Update period:", nullptr, "&Période de mise à jour :"},
        {"Lower values reduce latency but may cause audio glitches.", nullptr,
         "Des valeurs plus faibles réduisent la latence mais peuvent causer des défauts audio."},
        {"Tempo/pitch &algorithm (changes apply on next file load):", nullptr,
         "&Algorithme tempo/tonalité (appliqué au prochain chargement de fichier) :"},
        {"EQ frequencies (Hz) - changes apply on next EQ enable:", nullptr,
         "Fréquences de l'ÉQ (Hz) - appliquées à la prochaine activation de l'ÉQ :"},
        {"Bass (20-500):", nullptr, "Graves (20-500) :"},
        {"Mid (200-5k):", nullptr, "Médiums (200-5k) :"},
        {"Treble (2k-20k):", nullptr, "Aigus (2k-20k) :"},
        {"&Legacy volume (faster, but affects recordings)", nullptr,
         "Volume &hérité (plus rapide, mais affecte les enregistrements)"},
        {"Disable &batch delay (only catches one file at a time)", nullptr,
         "Désactiver le délai de &regroupement (ne prend qu'un fichier à la fois)"},
        {"Reset station/podcast &order to alphabetical", nullptr,
         "Rétablir l'&ordre alphabétique des stations et des podcasts"},

        // Status bar
        {"Playing", nullptr, "Lecture"},
        {"Paused", nullptr, "En pause"},
        {"Stopped", nullptr, "Arrêté"},
        {"Video", nullptr, "Vidéo"},
        {"Vol", nullptr, "Vol"},
        {"REC", nullptr, "ENR"},

        // Playlist loading
        {"files loaded", nullptr, "fichiers chargés"},
        {"No audio files found", nullptr, "Aucun fichier audio trouvé"},

        // Effect presets menu
        {"Saved preset", nullptr, "Préréglage enregistré"},
        {"(No presets saved)", nullptr, "(Aucun préréglage enregistré)"},
        {"&Delete preset", nullptr, "&Supprimer un préréglage"},
        {"&Save current as new preset...", nullptr,
         "&Enregistrer les réglages actuels comme nouveau préréglage..."},

        // Song history
        {"Song copied", nullptr, "Titre copié"},
        {"Clear all song history?", nullptr, "Effacer tout l'historique des titres ?"},
        {"Song History", nullptr, "Historique des titres"},

        // Folder and file choosers, options side effects
        {"Select folder to add to playlist", nullptr,
         "Choisir un dossier à ajouter à la liste de lecture"},
        {"Order reset to alphabetical", nullptr, "Ordre alphabétique rétabli"},
        {"Language change will fully apply after restart.", nullptr,
         "Le changement de langue sera pleinement appliqué après redémarrage."},
        {"Select recording output folder", nullptr,
         "Choisir le dossier de sortie des enregistrements"},
        {"Select downloads folder", nullptr, "Choisir le dossier des téléchargements"},
        {"Select yt-dlp executable", nullptr, "Choisir l'exécutable yt-dlp"},
        {"Select SoundFont file", nullptr, "Choisir un fichier SoundFont"},
        {"Select Impulse Response file", nullptr, "Sélectionner un fichier IR"},

        // Scheduler
        {"Scheduled event ended", nullptr, "Événement planifié terminé"},
        {"Scheduled playback ended", nullptr, "Lecture planifiée terminée"},
        {"Scheduled recording ended", nullptr, "Enregistrement planifié terminé"},
        {"Scheduled event:", nullptr, "Événement planifié :"},
        {"Enabled", nullptr, "Activé"},
        {"Disabled", nullptr, "Désactivé"},
        {"Schedule removed", nullptr, "Programmation supprimée"},
        {"Schedule added", nullptr, "Programmation ajoutée"},
        {"Schedule updated", nullptr, "Programmation mise à jour"},
        {"No schedule selected", nullptr, "Aucune programmation sélectionnée"},
        {"Edit Scheduled Event", nullptr, "Modifier l'événement planifié"},
        {"Add Scheduled Event", nullptr, "Ajouter un événement planifié"},
        {"File", nullptr, "Fichier"},
        {"Radio", nullptr, "Radio"},
        {"Both", nullptr, "Les deux"},
        {"Once", nullptr, "Une fois"},
        {"Daily", nullptr, "Tous les jours"},
        {"Weekly", nullptr, "Toutes les semaines"},
        {"Weekdays", nullptr, "En semaine"},
        {"Weekends", nullptr, "Le week-end"},
        {"Monthly", nullptr, "Tous les mois"},
        {"Playback only", nullptr, "Lecture uniquement"},
        {"Recording only", nullptr, "Enregistrement uniquement"},
        {"Select Audio File", nullptr, "Choisir un fichier audio"},
        {"Please enter a name.", nullptr, "Veuillez saisir un nom."},
        {"Please select a file.", nullptr, "Veuillez choisir un fichier."},
        {"Please select a radio station.", nullptr, "Veuillez choisir une station de radio."},
        {"Add Schedule", nullptr, "Ajouter une programmation"},
        {"Edit Schedule", nullptr, "Modifier la programmation"},
        {"Failed to update scheduled event.", nullptr,
         "Impossible de mettre à jour l'événement planifié."},
        {"Failed to add scheduled event.", nullptr, "Impossible d'ajouter l'événement planifié."},
        // The parts of the start's date and time, each a field of its own.
        {"Year", nullptr, "Année"},
        {"Month", nullptr, "Mois"},
        {"Day", nullptr, "Jour"},
        {"Hour", nullptr, "Heure"},
        {"Minute", nullptr, "Minute"},

        // Bookmarks
        {"Bookmark removed", nullptr, "Signet supprimé"},
        {"Current file", nullptr, "Fichier en cours"},
        {"All bookmarks", nullptr, "Tous les signets"},

        // Playlist manager
        {"removed", nullptr, "supprimés"},
        {"files pasted", nullptr, "fichiers collés"},
        {"Playlist is empty.", nullptr, "La liste de lecture est vide."},
        {"Save Playlist", nullptr, "Enregistrer la liste de lecture"},
        {"Playlist saved", nullptr, "Liste de lecture enregistrée"},
        {"Failed to save playlist.", nullptr, "Impossible d'enregistrer la liste de lecture."},

        // Effects and seek units
        {"3D Audio Error", nullptr, "Erreur audio 3D"},
        {"No parameters available", nullptr, "Aucun paramètre disponible"},
        {"Not available for live streams", nullptr, "Indisponible pour les flux en direct"},
        {"1 chapter", nullptr, "1 chapitre"},
        {"1 second", nullptr, "1 seconde"},
        {"5 seconds", nullptr, "5 secondes"},
        {"10 seconds", nullptr, "10 secondes"},
        {"30 seconds", nullptr, "30 secondes"},
        {"1 minute", nullptr, "1 minute"},
        {"5 minutes", nullptr, "5 minutes"},
        {"10 minutes", nullptr, "10 minutes"},
        {"20 minutes", nullptr, "20 minutes"},
        {"30 minutes", nullptr, "30 minutes"},
        {"45 minutes", nullptr, "45 minutes"},
        {"60 minutes", nullptr, "60 minutes"},
        {"1 hour", nullptr, "1 heure"},
        {"1 track", nullptr, "1 piste"},
        {"5 tracks", nullptr, "5 pistes"},
        {"10 tracks", nullptr, "10 pistes"},

        // Help menu commands and main window
        {"Loaded Plugins", nullptr, "Extensions chargées"},
        {"Could not open readme.txt. Make sure the docs folder is present alongside "
         "Lumenplayer.exe.",
         "Could not open readme.txt. Make sure the docs folder is present alongside the "
         "lumenplayer program.",
         "Impossible d'ouvrir readme.txt. Vérifiez que le dossier docs se trouve à côté du "
         "programme lumenplayer."},
        {"Readme", nullptr, "Lisez-moi"},
        {"Bookmark added", nullptr, "Signet ajouté"},
        {"Shuffle on", nullptr, "Aléatoire activé"},
        {"Shuffle off", nullptr, "Aléatoire désactivé"},
        {"Failed to register window class.", nullptr,
         "Impossible d'enregistrer la classe de fenêtre."},
        {"Failed to create window.", nullptr, "Impossible de créer la fenêtre."},
        {"Language", nullptr, "Langue"},

        // yt-dlp self-test
        {"Test YouTube playback", nullptr, "Tester la lecture YouTube"},
        {"yt-dlp not found.\n\nLumenplayer looks for it in:\n"
         "  - %LOCALAPPDATA%\\Lumenplayer\\yt-dlp.exe\n"
         "  - <install>\\lib\\yt-dlp.exe\n"
         "  - system PATH",
         "yt-dlp not found.\n\nLumenplayer looks for it in:\n"
         "  - $XDG_DATA_HOME/Lumenplayer/yt-dlp (by default ~/.local/share/Lumenplayer/yt-dlp)\n"
         "  - <install>/lib/yt-dlp\n"
         "  - system PATH",
         "yt-dlp introuvable.\n\nLumenplayer le cherche dans :\n"
         "  - $XDG_DATA_HOME/Lumenplayer/yt-dlp (par défaut ~/.local/share/Lumenplayer/yt-dlp)\n"
         "  - <installation>/lib/yt-dlp\n"
         "  - le PATH du système"},
        {"yt-dlp is working.\n\nPath: ", nullptr, "yt-dlp fonctionne.\n\nChemin : "},
        {"Version: ", nullptr, "Version : "},
        {"libmpv (for video / fallback): ", nullptr, "libmpv (vidéo et solution de secours) : "},
        {"available", nullptr, "disponible"},
        {"not available", nullptr, "non disponible"},
        {"If a YouTube video still fails, check the log file at:\n", nullptr,
         "Si une vidéo YouTube échoue encore, consultez le fichier journal :\n"},
        {"yt-dlp is present but failed to run.\n\nPath: ", nullptr, nullptr},
    };
    // clang-format on
    return kRows;
}

}  // namespace lumen::text_data
