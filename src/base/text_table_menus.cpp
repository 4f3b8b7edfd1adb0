// Text table rows: menus and dialogs (menu bar, options dialog controls, the other dialogs).
#include "base/text_table_data.h"

namespace lumen::text_data {

// Returns a span over one constant, statically stored array of text rows, so every call yields a
// view of the same data without allocating or copying it. Each row holds three string pointers.
// The first is English text and the third is mostly its French form. The middle one is null except
// in a few rows, and one row leaves the third null too. Rows are grouped by menu and dialog, and
// the strings keep their '&' markers and tab-separated shortcut text, which the French entries
// carry over as well.
std::span<const TextRow> MenuDialogTexts() {
    // One row per line reads best in a table.
    // clang-format off
    static constexpr TextRow kRows[] = {
        // File menu
        {"&File", nullptr, "&Fichier"},
        {"&Open...\tCtrl+O", nullptr, "&Ouvrir...\tCtrl+O"},
        {"Add &Folder...\tCtrl+Shift+O", nullptr, "Ajouter un &dossier...\tCtrl+Shift+O"},
        {"&Playlist...\tCtrl+P", nullptr, "&Liste de lecture...\tCtrl+P"},
        {"Open &URL...\tCtrl+U", nullptr, "Ouvrir une &URL...\tCtrl+U"},
        {"&YouTube...\tCtrl+Y", nullptr, "&YouTube...\tCtrl+Y"},
        {"&Radio...\tCtrl+R", nullptr, "&Radio...\tCtrl+R"},
        {"&Add Stream to Favorites...\tCtrl+D", nullptr, "&Ajouter le flux aux favoris...\tCtrl+D"},
        {"&Podcasts...\tCtrl+Shift+P", nullptr, "&Podcasts...\tCtrl+Shift+P"},
        {"&Download Progress\tCtrl+Shift+D", nullptr,
         "Pro&gression des téléchargements\tCtrl+Shift+D"},
        {"&Schedule...\tCtrl+S", nullptr, "Planifi&cation...\tCtrl+S"},
        {"Song &History...\tCtrl+Shift+H", nullptr, "&Historique des titres...\tCtrl+Shift+H"},
        {"Recent &Files", nullptr, "&Fichiers récents"},
        {"(Empty)", nullptr, "(Vide)"},
        {"&Hide to Tray\tCtrl+H", nullptr, "&Masquer dans la zone de notification\tCtrl+H"},
        {"O&ptions...\tCtrl+,", nullptr, "O&ptions...\tCtrl+,"},
        {"E&xit\tAlt+F4", nullptr, "&Quitter\tAlt+F4"},

        // Playback menu
        {"&Playback", nullptr, "&Lecture"},
        {"&Play\tX", nullptr, "&Lire\tX"},
        {"Pa&use\tC", nullptr, "Pa&use\tC"},
        {"Play/Pause\tSpace", nullptr, "Lecture/Pause\tEspace"},
        {"&Stop\tV", nullptr, "&Arrêter\tV"},
        {"P&revious\tZ", nullptr, "&Précédent\tZ"},
        {"&Next\tB", nullptr, "&Suivant\tB"},
        {"S&huffle\tH", nullptr, "Lecture aléato&ire\tH"},
        {"R&epeat\tE", nullptr, "Répét&er\tE"},
        {"Seek &Backward\tLeft", nullptr, "&Reculer\tGauche"},
        {"Seek &Forward\tRight", nullptr, "A&vancer\tDroite"},
        {"&Beginning\tHome", nullptr, "Retour au &début\tDébut"},
        {"&Jump to Time...\tJ", nullptr, "Aller à la p&osition...\tJ"},
        {"Volume &Up\tUp", nullptr, "Aug&menter le volume\tHaut"},
        {"Volume &Down\tDown", nullptr, "&Baisser le volume\tBas"},
        {"Speak &Elapsed\tCtrl+Shift+E", nullptr, "Annoncer le temps é&coulé\tCtrl+Shift+E"},
        {"Speak &Remaining\tCtrl+Shift+R", nullptr, "Annoncer le temps resta&nt\tCtrl+Shift+R"},
        {"Speak &Total\tCtrl+Shift+T", nullptr, "Annoncer le temps &total\tCtrl+Shift+T"},

        // Video menu
        {"&Video", nullptr, "&Vidéo"},
        {"&Fullscreen\tF11", nullptr, "&Plein écran\tF11"},
        {"Cycle &Subtitles", nullptr, "Changer de &sous-titres"},
        {"&Load Subtitle File...", nullptr, "&Charger un fichier de sous-titres..."},
        {"Subtitles &Off", nullptr, "&Désactiver les sous-titres"},
        {"Cycle &Audio Track", nullptr, "Changer de piste &audio"},
        {"Cycle Aspect &Ratio", nullptr, "Changer le &format d'image"},
        {"Take Scr&eenshot", nullptr, "Prendre une captur&e d'écran"},

        // Help menu
        {"&Help", nullptr, "&Aide"},
        {"&Manual\tF1", nullptr, "&Manuel\tF1"},
        {"&Readme", nullptr, "&Lisez-moi"},
        {"Check for &Updates...", nullptr, "Rechercher des mises à &jour..."},
        {"&Loaded Plugins...", nullptr, "&Extensions chargées..."},
        {"C&lear YouTube cache...", nullptr, "&Vider le cache YouTube..."},
        {"Audit dialog &layout...", nullptr, "Contrôler la &disposition des dialogues..."},

        // Options dialog: title and tabs
        {"Options", nullptr, "Options"},
        {"Playback", nullptr, "Lecture"},
        {"Recording", nullptr, "Enregistrement"},
        {"Downloads", nullptr, "Téléchargements"},
        {"Speech", nullptr, "Voix"},
        {"Movement", nullptr, "Déplacement"},
        {"Global Hotkeys", nullptr, "Raccourcis clavier globaux"},
        {"Effects", nullptr, "Effets"},
        {"Advanced", nullptr, "Avancé"},
        {"YouTube", nullptr, "YouTube"},
        {"SoundTouch", nullptr, "SoundTouch"},
        {"Speedy", nullptr, "Speedy"},
        {"Signalsmith", nullptr, "Signalsmith"},
        {"MIDI", nullptr, "MIDI"},

        // Options dialog: Playback page
        {"&Output device:", nullptr, "Périphérique de &sortie :"},
        {"&Allow volume above 100%", nullptr, "&Autoriser un volume supérieur à 100%"},
        {"&Remember playback state on exit", nullptr,
         "&Mémoriser l'état de lecture à la fermeture"},
        {"Remember p&osition if longer than:", nullptr,
         "Mémoriser la p&osition si la durée dépasse :"},
        {"&Bring window to front when opening files", nullptr,
         "Mettre la fenêtre au &premier plan à l'ouverture de fichiers"},
        {"&Load all files in folder when opening single file", nullptr,
         "&Charger tout le dossier à l'ouverture d'un seul fichier"},
        {"&Minimize to system tray", nullptr, "&Réduire dans la zone de notification"},
        {"Show &track name in window title", nullptr,
         "Afficher le nom de la pis&te dans le titre de la fenêtre"},
        {"Auto-ad&vance to next playlist item", nullptr,
         "Passer automatiquement à l'élément sui&vant de la liste de lecture"},
        {"&Follow playback in playlist dialog", nullptr,
         "Suivre la lecture dans la &fenêtre de la liste de lecture"},
        {"Check for &updates on startup", nullptr, "Rechercher les mises à &jour au démarrage"},
        {"Allow &multiple instances", nullptr, "Autoriser plusieurs &instances"},
        {"Register all supported &file types", nullptr,
         "Associer tous les types de fic&hiers pris en charge"},
        {"Re&wind on pause (ms):", nullptr, "Reculer lors de la pa&use (ms) :"},
        {"Volu&me step:", nullptr, "Pas du vo&lume :"},
        {"Lan&guage:", nullptr, "Lan&gue :"},

        // Options dialog: Recording page
        {"Record audio output to file. Press R to toggle recording.", nullptr,
         "Enregistrer la sortie audio dans un fichier. Appuyez sur R pour démarrer ou arrêter "
         "l'enregistrement."},
        {"&Output folder:", nullptr, "&Dossier de sortie :"},
        {"&Browse...", nullptr, "&Parcourir..."},
        {"Filename &template:", nullptr, "&Modèle de nom de fichier :"},
        {"(Uses strftime format: %Y=year, %m=month, %d=day, %H=hour, %M=min, %S=sec)",
         "(Available: {year}, {month}, {day}, {hour}, {minute}, {second})",
         "(Disponibles : {année}, {mois}, {jour}, {heure}, {minute}, {seconde})"},
        {"&Format:", nullptr, "&Format :"},
        {"&Bitrate:", nullptr, "Dé&bit :"},
        {"(Bitrate only applies to MP3 and OGG formats)", nullptr,
         "(Le débit ne s'applique qu'aux formats MP3 et OGG)"},

        // Options dialog: Downloads page
        {"Configure podcast episode download settings.", nullptr,
         "Réglages du téléchargement des épisodes de podcast."},
        {"&Downloads folder:", nullptr, "&Dossier des téléchargements :"},
        {"&Organize downloads into folders by feed title", nullptr,
         "&Classer les téléchargements dans un dossier par titre de flux"},

        // Options dialog: Speech page
        {"Configure speech feedback for various events.", nullptr,
         "Réglages des annonces vocales pour différents événements."},
        {"&Announce track changes", nullptr, "&Annoncer les changements de piste"},
        {"Speak &volume when adjusted", nullptr, "Annoncer le &volume lors du réglage"},
        {"Speak &effect value when adjusted", nullptr,
         "Annoncer la valeur de l'&effet lors du réglage"},

        // Options dialog: Movement page
        {"Seek amounts (use , and . to cycle):", nullptr,
         "Pas de déplacement (, et . pour en changer) :"},
        {"&1 second", nullptr, "&1 seconde"},
        {"&5 seconds", nullptr, "&5 secondes"},
        {"1&0 seconds", nullptr, "1&0 secondes"},
        {"&30 seconds", nullptr, "&30 secondes"},
        {"1 &minute", nullptr, "1 &minute"},
        {"5 m&inutes", nullptr, "5 m&inutes"},
        {"10 min&utes", nullptr, "10 min&utes"},
        {"3&0 minutes", nullptr, "30 mi&nutes"},
        {"1 &hour", nullptr, "1 &heure"},
        {"1 &track", nullptr, "1 &piste"},
        {"5 t&racks", nullptr, "5 pi&stes"},
        {"10 trac&ks", nullptr, "10 pis&tes"},
        {"1 c&hapter (if available)", nullptr, "1 chapit&re (si disponible)"},

        // Options dialog: Global Hotkeys page
        {"&Enable global hotkeys", nullptr, "Acti&ver les raccourcis clavier globaux"},
        {"&Add...", nullptr, "&Ajouter..."},
        {"&Edit...", nullptr, "&Modifier..."},
        {"&Remove", nullptr, "&Retirer"},

        // Options dialog: Effects page
        {"Stream effects ([ ] to cycle, Up/Down to adjust):", nullptr,
         "Effets du flux ([ ] pour changer, Haut/Bas pour régler) :"},
        {"&Volume (0-400%)", nullptr, "&Volume (0-400%)"},
        {"&Pitch (-12 to +12 semitones)", nullptr, "&Hauteur (-12 à +12 demi-tons)"},
        {"&Tempo (-50% to +100%)", nullptr, "&Tempo (-50% à +100%)"},
        {"Playback &Rate (0.5x - 2x)", nullptr, "Vitesse de lectu&re (0,5x - 2x)"},
        {"Step:", nullptr, "Pas :"},
        {"DSP effects (enable to add their parameters to cycle list):", nullptr,
         "Effets DSP (activez-les pour ajouter leurs paramètres au cycle) :"},
        {"Re&verb:", nullptr, "Réver&bération :"},
        {"&Echo", nullptr, "É&cho"},
        {"E&Q (Bass/Mid/Treble)", nullptr, "É&galiseur (graves/médiums/aigus)"},
        {"&Compressor", nullptr, "Com&presseur"},
        {"&Stereo Width (0-200%)", nullptr, "&Largeur stéréo (0-200%)"},
        {"Ce&nter Cancel (-100 to +100%)", nullptr, "Suppressio&n du centre (-100 à +100%)"},
        {"&3D Audio (HRTF/Binaural)", nullptr, "Audio &3D (HRTF/binaural)"},
        {"Co&nvolution Reverb", nullptr, "Réverbération par c&onvolution"},
        {"IR File:", nullptr, "Fichier de réponse impulsionnelle :"},
        {"...", nullptr, "..."},

        // Options dialog: Advanced page
        {"Audio buffer settings (changes apply on next file load):", nullptr,
         "Réglages du tampon audio (appliqués au prochain chargement de fichier) :"},
        {"&Buffer size:", nullptr, "&Taille du tampon :"},
        {"&Update period:", nullptr, "&Période de mise à jour :"},
        {"Lower values reduce latency but may cause audio glitches.", nullptr,
         "Des valeurs plus basses réduisent la latence mais peuvent provoquer des coupures du "
         "son."},
        {"Tempo/pitch &algorithm (changes apply on next file load):", nullptr,
         "&Algorithme de tempo et de hauteur (appliqué au prochain chargement de fichier) :"},
        {"EQ frequencies (Hz) - changes apply on next EQ enable:", nullptr,
         "Fréquences de l'égaliseur (Hz), appliquées à sa prochaine activation :"},
        {"Bass (20-500):", nullptr, "Graves (20-500) :"},
        {"Mid (200-5k):", nullptr, "Médiums (200-5k) :"},
        {"Treble (2k-20k):", nullptr, "Aigus (2k-20k) :"},
        {"&Legacy volume (faster, but affects recordings)", nullptr,
         "Ancienne méthode de &volume (plus rapide, mais affecte les enregistrements)"},
        {"Disable &batch delay (only catches one file at a time)", nullptr,
         "Désactiver le délai de &regroupement (ne prend qu'un fichier à la fois)"},
        {"Reset station/podcast &order to alphabetical", nullptr,
         "Rétablir l'&ordre alphabétique des stations et des podcasts"},

        // Options dialog: YouTube page
        {"&yt-dlp path:", nullptr, "Chemin de &yt-dlp :"},
        {"YouTube Data &API key (optional, enables search):", nullptr,
         "Clé d'&API YouTube Data (facultative, active la recherche) :"},
        {"Without API key, yt-dlp will be used for search (slower).", nullptr,
         "Sans clé d'API, la recherche passe par yt-dlp (plus lent)."},
        {"Get a key at console.cloud.google.com", nullptr,
         "Obtenez une clé sur console.cloud.google.com"},

        // Options dialog: SoundTouch page
        {"SoundTouch settings (changes apply on next file load):", nullptr,
         "Réglages de SoundTouch (appliqués au prochain chargement de fichier) :"},
        {"&Anti-alias filter", nullptr, "Filtre &anticrénelage"},
        {"AA filter &length:", nullptr, "&Longueur du filtre anticrénelage :"},
        {"&Quick algorithm (lower quality, less CPU)", nullptr,
         "Algorithme &rapide (qualité moindre, moins de processeur)"},
        {"&Prevent click (reduces artifacts)", nullptr,
         "&Prévenir les clics (réduit les artefacts)"},
        {"&Interpolation:", nullptr, "&Interpolation :"},
        {"&Sequence (ms):", nullptr, "&Séquence (ms) :"},
        {"See&k window:", nullptr, "&Fenêtre de recherche :"},
        {"&Overlap:", nullptr, "&Chevauchement :"},
        {"(0 = automatic for Sequence/Seek window)", nullptr,
         "(0 = automatique pour Séquence et Fenêtre de recherche)"},

        // Options dialog: Speedy page
        {"Google Speedy algorithm settings:", nullptr,
         "Réglages de l'algorithme Speedy de Google :"},
        {"Speedy uses nonlinear speedup optimized for speech.", nullptr,
         "Speedy utilise une accélération non linéaire optimisée pour la parole."},
        {"It compresses vowels more than consonants for clarity.", nullptr,
         "Il comprime davantage les voyelles que les consonnes pour rester intelligible."},
        {"&Enable nonlinear speedup (recommended for speech)", nullptr,
         "&Activer l'accélération non linéaire (recommandé pour la parole)"},

        // Options dialog: Signalsmith page
        {"Signalsmith Stretch settings (changes apply on next file load):", nullptr,
         "Réglages de Signalsmith Stretch (appliqués au prochain chargement de fichier) :"},
        {"&Quality preset:", nullptr, "Préréglage de &qualité :"},
        {"&Tonality limit (Hz, 0 = auto):", nullptr, "Limite de &tonalité (Hz, 0 = auto) :"},
        {"Higher tonality limits preserve more harmonics during pitch shift.", nullptr,
         "Une limite de tonalité plus haute préserve davantage d'harmoniques lors du changement "
         "de hauteur."},
        {"Use 0 for automatic, or 4000-8000 for speech, 8000-16000 for music.", nullptr,
         "Utilisez 0 pour le mode automatique, 4000-8000 pour la parole ou 8000-16000 pour la "
         "musique."},

        // Options dialog: MIDI page
        {"MIDI playback settings (BASSMIDI):", "MIDI playback settings (FluidSynth):",
         "Réglages de lecture MIDI (FluidSynth) :"},
        {"&SoundFont (.sf2/.sf3):", nullptr, "&SoundFont (.sf2/.sf3) :"},
        {"Ma&x voices (polyphony):", nullptr, "Nombre ma&ximal de voix (polyphonie) :"},
        {"(1-1000, default 128)", nullptr, "(1-1000, 128 par défaut)"},
        {"Use s&inc interpolation (higher quality, more CPU)", nullptr,
         "Utiliser l'&interpolation sinc (meilleure qualité, plus de processeur)"},

        // Options dialog: choosers and language notice
        {"Select recording output folder", nullptr,
         "Choisir le dossier de sortie des enregistrements"},
        {"Select downloads folder", nullptr, "Choisir le dossier des téléchargements"},
        {"Select yt-dlp executable", nullptr, "Choisir l'exécutable yt-dlp"},
        {"Select SoundFont file", nullptr, "Choisir un fichier SoundFont"},
        {"Select Impulse Response file", nullptr, "Choisir un fichier de réponse impulsionnelle"},
        {"Language change will fully apply after restart.", nullptr,
         "Le changement de langue sera pleinement appliqué après redémarrage."},

        // Common buttons
        {"OK", nullptr, "OK"},
        {"Cancel", nullptr, "Annuler"},
        {"Close", nullptr, "Fermer"},

        // Global hotkey dialog
        {"Assign Global Hotkey", nullptr, "Attribuer un raccourci clavier global"},
        {"&Action:", nullptr, "&Action :"},
        {"&Hotkey:", nullptr, "&Raccourci :"},

        // Open URL, jump to time, save effect preset
        {"Open URL", nullptr, "Ouvrir une URL"},
        {"Enter stream &URL (http/https):", nullptr, "Saisissez l'&URL du flux (http/https) :"},
        {"Jump to Time", nullptr, "Aller à la position"},
        {"Enter &time (mm:ss or hh:mm:ss):", nullptr,
         "Saisissez la &position (mm:ss ou hh:mm:ss) :"},
        {"Save Effect Preset", nullptr, "Enregistrer le préréglage d'effets"},
        {"Preset &name:", nullptr, "&Nom du préréglage :"},

        // YouTube window
        {"&Search or paste URL:", nullptr, "&Rechercher ou coller une URL :"},
        {"&Results:", nullptr, "Résu&ltats :"},
        {"&Load More", nullptr, "Charger la &suite"},

        // Bookmarks
        {"Bookmarks", nullptr, "Signets"},
        {"&Show:", nullptr, "&Afficher :"},
        {"Current file", nullptr, "Fichier actuel"},
        {"All bookmarks", nullptr, "Tous les signets"},
        {"Enter = jump, Delete = remove, Escape = close", nullptr,
         "Entrée = atteindre, Suppr = supprimer, Échap = fermer"},

        // Song history
        {"Recent songs captured from stream metadata (Ctrl+C to copy):", nullptr,
         "Titres récents relevés dans les métadonnées du flux (Ctrl+C pour copier) :"},
        {"&Copy", nullptr, "&Copier"},
        {"C&lear", nullptr, "&Effacer"},

        // Internet radio
        {"Internet Radio", nullptr, "Radio Internet"},
        {"Favorites", nullptr, "Favoris"},
        {"Search", nullptr, "Recherche"},
        {"Enter = play, Delete = remove, Escape = close", nullptr,
         "Entrée = lire, Suppr = supprimer, Échap = fermer"},
        {"&Import...", nullptr, "&Importer..."},
        {"&Export...", nullptr, "&Exporter..."},
        {"&Source:", nullptr, "&Source :"},
        {"&Search", nullptr, "&Rechercher"},
        {"Co&untry:", nullptr, "&Pays :"},
        {"S&tations:", nullptr, "S&tations :"},
        {"Enter = play, Escape = close", nullptr, "Entrée = lire, Échap = fermer"},
        {"Add to &Favorites", nullptr, "Ajouter aux &favoris"},
        {"Add Radio Station", nullptr, "Ajouter une station de radio"},
        {"Station &name:", nullptr, "&Nom de la station :"},
        {"Stream &URL:", nullptr, "&URL du flux :"},
        {"(e.g., http://radio.example.com:8000/radio.mp3)", nullptr,
         "(p. ex. http://radio.example.com:8000/radio.mp3)"},
        // Internet radio: the lists' context menus and the playlist file choosers
        {"&Play\tEnter", nullptr, "&Lire\tEntrée"},
        {"&Edit...\tF2", nullptr, "&Modifier...\tF2"},
        {"&Remove\tDelete", nullptr, "&Retirer\tSuppr"},
        {"Move &Up\tCtrl+Up", nullptr, "&Monter\tCtrl+Haut"},
        {"Move &Down\tCtrl+Down", nullptr, "&Descendre\tCtrl+Bas"},
        {"&Copy URL\tCtrl+C", nullptr, "&Copier l'URL\tCtrl+C"},
        {"Playlist Files", nullptr, "Listes de lecture"},
        {"M3U Playlists", nullptr, "Listes M3U"},
        {"PLS Playlists", nullptr, "Listes PLS"},
        {"M3U Playlist", nullptr, "Liste M3U"},
        {"All Files", nullptr, "Tous les fichiers"},

        // Scheduler
        {"Scheduler", nullptr, "Planificateur"},
        {"Scheduled events (Enter = toggle, Delete = remove, Escape = close):", nullptr,
         "Événements planifiés (Entrée = activer/désactiver, Suppr = supprimer, Échap = fermer) :"},
        {"&Name:", nullptr, "&Nom :"},
        {"&File:", nullptr, "&Fichier :"},
        {"Ra&dio:", nullptr, "&Radio :"},
        {"&Date:", nullptr, "&Date :"},
        {"&Time:", nullptr, "&Heure :"},
        {"&Repeat:", nullptr, "Ré&pétition :"},
        {"D&uration:", nullptr, "D&urée :"},
        {"minutes (0 = no limit)", nullptr, "minutes (0 = sans limite)"},
        {"S&top:", nullptr, "Arrê&t :"},
        {"&Enabled", nullptr, "Acti&vé"},
        {"Tag", nullptr, "Étiquette"},

        // Playlist manager
        {"Playlist Manager", nullptr, "Gestionnaire de liste de lecture"},
        {"&Save...", nullptr, "&Enregistrer..."},
        {"Alt+Up/Down: Move  |  Delete: Remove  |  Enter: Play  |  Ctrl+V: Paste  |  Esc: Close",
         nullptr,
         "Alt+Haut/Bas : déplacer  |  Suppr : retirer  |  Entrée : lire  |  Ctrl+V : coller  |  "
         "Échap : fermer"},

        // Podcasts
        {"Podcasts", nullptr, "Podcasts"},
        {"&Subscriptions:", nullptr, "A&bonnements :"},
        {"&Episodes:", nullptr, "É&pisodes :"},
        {"&Description:", nullptr, "&Description :"},
        {"Enter = load/play, Delete = unsubscribe, F5 = refresh, Escape = close", nullptr,
         "Entrée = charger/lire, Suppr = se désabonner, F5 = actualiser, Échap = fermer"},
        {"Download &All", nullptr, "Tout téléch&arger"},
        {"Downloading", nullptr, "Téléchargement"},
        {"&Export OPML...", nullptr, "&Exporter en OPML..."},
        {"&Refresh", nullptr, "A&ctualiser"},
        {"&Search iTunes:", nullptr, "Rechercher dans &iTunes :"},
        {"Enter = preview, Escape = close", nullptr, "Entrée = aperçu, Échap = fermer"},
        {"S&ubscribe", nullptr, "&S'abonner"},
        {"&Import OPML...", nullptr, "Importer un fichier &OPML..."},
        {"&Add URL...", nullptr, "Ajouter une &URL..."},
        {"Feed &URL:", nullptr, "&URL du flux RSS :"},
        {"(RSS feed URL, e.g., https://podcasts.example.com/feed.xml)", nullptr,
         "(URL du flux RSS, p. ex. https://podcasts.example.com/feed.xml)"},
        {"&Username:", nullptr, "&Nom d'utilisateur :"},
        {"&Password:", nullptr, "&Mot de passe :"},
        {"(Leave blank if feed doesn't require authentication)", nullptr,
         "(Laissez vide si le flux ne demande pas d'authentification)"},

        // Update download window
        {"Downloading Update", nullptr, "Téléchargement de la mise à jour"},
        {"Preparing download...", nullptr, nullptr},
    };
    // clang-format on
    return kRows;
}

}  // namespace lumen::text_data
