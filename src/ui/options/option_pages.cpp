/*
 * Describes the options dialog as data. BuildPages lists each page's title, object name and
 * controls in display order. Each control has a kind, an id, a label whose "&" marks a mnemonic,
 * and optionally a settings section and key. OptionPages builds that table once and keeps it for
 * the rest of the program. OptionControl::Row links a control to its settings-schema row by
 * section and key, and EditedRows collects those rows. Controls lacking either field have no row
 * and are skipped.
 */
#include "ui/options/option_pages.h"

#include "store/settings_schema.h"

namespace lumen::options {

namespace {

using K = ControlKind;

// A hint has id 0 and no section or key, so its Row() is null; 0 is the only id that repeats
// across the pages.
OptionControl Hint(const char* text) {
    return {K::kHint, 0, text};
}
// Braced initializers fill OptionControl's members in declaration order: kind, id, label, section,
// key, then button id, title, filter and read_only for choosers. Changing the member order would
// shift every value.
OptionControl Check(int id, const char* label, const char* section, const char* key) {
    return {K::kCheck, id, label, section, key};
}
// Used for every setting kind other than a check box, such as kChoice, kNumber, kText, kReal,
// kSecret and kEditableChoice.
OptionControl Setting(ControlKind kind, int id, const char* label, const char* section,
                      const char* key) {
    return {kind, id, label, section, key};
}
// button_id gives the field a second control id, such as 831 beside 830. filter stays null for
// folder choosers and is given for file kinds. read_only is set only for the downloads folder and
// the impulse-response file.
OptionControl Chooser(ControlKind kind, int id, const char* label, const char* section,
                      const char* key, int button_id, const char* title,
                      const char* filter = nullptr, bool read_only = false) {
    return {kind, id, label, section, key, button_id, title, filter, read_only};
}

// Takes a copy and sets the flag. Used once, for the tempo/pitch algorithm choice, whose long
// label goes above its field.
OptionControl Above(OptionControl control) {
    control.label_above = true;
    return control;
}

// Builds the whole table on each call; OptionPages calls it only once. Apart from hints, no id
// repeats across the pages. The section does not always follow the page: Language sits on the
// Playback page but is stored under "General". The stream-effect checks, the reverb choice and the
// step choice use "Effects", while the DSP checks use "DSPEffects".
std::vector<OptionPage> BuildPages() {
    // Each page is {title, object name, controls}. Three controls are built from kind, id and
    // label alone and so have no settings row: the output device (502), global hotkeys (544) and
    // the order reset (578).
    return {
        {"Playback",
         "playbackPage",
         {
             {K::kDevice, 502, "&Output device:"},
             Check(503, "&Allow volume above 100%", "Playback", "AllowAmplify"),
             Check(504, "&Remember playback state on exit", "Playback", "RememberState"),
             Setting(K::kChoice, 505, "Remember p&osition if longer than:", "Playback",
                     "RememberPosMinutes"),
             Check(531, "&Bring window to front when opening files", "Playback", "BringToFront"),
             Check(532, "&Load all files in folder when opening single file", "Playback",
                   "LoadFolder"),
             Check(539, "&Minimize to system tray", "Playback", "MinimizeToTray"),
             Check(507, "Show &track name in window title", "Playback", "ShowTitleInWindow"),
             Check(901, "Auto-ad&vance to next playlist item", "Playback", "AutoAdvance"),
             Check(904, "&Follow playback in playlist dialog", "Playback", "PlaylistFollow"),
             Check(998, "Check for &updates on startup", "Playback", "CheckForUpdates"),
             Check(999, "Allow &multiple instances", "Playback", "AllowMultipleInstances"),
             Check(548, "Register all supported &file types", "Playback", "RegisterFileTypes"),
             Setting(K::kNumberAtLeastMin, 902, "Re&wind on pause (ms):", "Playback",
                     "RewindOnPauseMs"),
             Setting(K::kChoice, 506, "Volu&me step:", "Playback", "VolumeStep"),
             Setting(K::kChoice, 1310, "Lan&guage:", "General", "Language"),
         }},
        {"Recording",
         "recordingPage",
         {
             Hint("Record audio output to file. Press R to toggle recording."),
             Chooser(K::kFolder, 830, "&Output folder:", "Recording", "Path", 831,
                     "Select recording output folder"),
             Setting(K::kText, 832, "Filename &template:", "Recording", "Template"),
             Hint("(Uses strftime format: %Y=year, %m=month, %d=day, %H=hour, %M=min, %S=sec)"),
             Setting(K::kChoice, 833, "&Format:", "Recording", "Format"),
             Setting(K::kChoice, 834, "&Bitrate:", "Recording", "Bitrate"),
             Hint("(Bitrate only applies to MP3 and OGG formats)"),
         }},
        {"Downloads",
         "downloadsPage",
         {
             Hint("Configure podcast episode download settings."),
             Chooser(K::kFolder, 980, "&Downloads folder:", "Downloads", "Path", 981,
                     "Select downloads folder", nullptr, true),
             Check(982, "&Organize downloads into folders by feed title", "Downloads",
                   "OrganizeByFeed"),
         }},
        {"Speech",
         "speechPage",
         {
             Hint("Configure speech feedback for various events."),
             Check(840, "&Announce track changes", "Speech", "TrackChange"),
             Check(841, "Speak &volume when adjusted", "Speech", "Volume"),
             Check(842, "Speak &effect value when adjusted", "Speech", "Effect"),
         }},
        {"Movement",
         "movementPage",
         {
             Hint("Seek amounts (use , and . to cycle):"),
             Check(510, "&1 second", "Movement", "Seek1s"),
             Check(511, "&5 seconds", "Movement", "Seek5s"),
             Check(512, "1&0 seconds", "Movement", "Seek10s"),
             Check(513, "&30 seconds", "Movement", "Seek30s"),
             Check(514, "1 &minute", "Movement", "Seek1m"),
             Check(515, "5 m&inutes", "Movement", "Seek5m"),
             Check(516, "10 min&utes", "Movement", "Seek10m"),
             Check(545, "3&0 minutes", "Movement", "Seek30m"),
             Check(546, "1 &hour", "Movement", "Seek1h"),
             Check(517, "1 &track", "Movement", "Seek1t"),
             Check(518, "5 t&racks", "Movement", "Seek5t"),
             Check(519, "10 trac&ks", "Movement", "Seek10t"),
             Check(900, "1 c&hapter (if available)", "Movement", "ChapterSeek"),
         }},
        {"Global Hotkeys", "globalHotkeysPage", {{K::kHotkeys, 544, "&Enable global hotkeys"}}},
        {"Effects",
         "effectsPage",
         {
             Hint("Stream effects ([ ] to cycle, Up/Down to adjust):"),
             Check(550, "&Volume (0-400%)", "Effects", "Volume"),
             Check(551, "&Pitch (-12 to +12 semitones)", "Effects", "Pitch"),
             Check(552, "&Tempo (-50% to +100%)", "Effects", "Tempo"),
             Check(553, "Playback &Rate (0.5x - 2x)", "Effects", "Rate"),
             Setting(K::kChoice, 554, "Step:", "Effects", "RateStepMode"),
             Hint("DSP effects (enable to add their parameters to cycle list):"),
             Setting(K::kChoice, 560, "Re&verb:", "Effects", "ReverbAlgorithm"),
             Check(561, "&Echo", "DSPEffects", "Echo"),
             Check(562, "E&Q (Bass/Mid/Treble)", "DSPEffects", "EQ"),
             Check(563, "&Compressor", "DSPEffects", "Compressor"),
             Check(564, "&Stereo Width (0-200%)", "DSPEffects", "StereoWidth"),
             Check(565, "Ce&nter Cancel (-100 to +100%)", "DSPEffects", "CenterCancel"),
             Check(920, "Co&nvolution Reverb", "DSPEffects", "Convolution"),
             Chooser(K::kImpulseResponse, 921, "IR File:", "DSPEffects", "ConvolutionIR", 922,
                     "Select Impulse Response file", "IR Files (*.wav *.flac *.ogg *.mp3)", true),
             Check(566, "&3D Audio (HRTF/Binaural)", "DSPEffects", "SpatialAudio"),
         }},
        {"Advanced",
         "advancedPage",
         {
             Hint("Audio buffer settings (changes apply on next file load):"),
             Setting(K::kChoice, 570, "&Buffer size:", "Advanced", "BufferSize"),
             Setting(K::kChoice, 571, "&Update period:", "Advanced", "UpdatePeriod"),
             Hint("Lower values reduce latency but may cause audio glitches."),
             Above(Setting(K::kChoice, 572,
                           "Tempo/pitch &algorithm (changes apply on next file load):", "Advanced",
                           "TempoAlgorithm")),
             Hint("EQ frequencies (Hz) - changes apply on next EQ enable:"),
             Setting(K::kReal, 573, "Bass (20-500):", "Advanced", "EQBassFreq"),
             Setting(K::kReal, 574, "Mid (200-5k):", "Advanced", "EQMidFreq"),
             Setting(K::kReal, 575, "Treble (2k-20k):", "Advanced", "EQTrebleFreq"),
             Check(576, "&Legacy volume (faster, but affects recordings)", "Advanced",
                   "LegacyVolume"),
             Check(577, "Disable &batch delay (only catches one file at a time)", "Advanced",
                   "DisableBatchDelay"),
             {K::kResetOrder, 578, "Reset station/podcast &order to alphabetical"},
         }},
        {"YouTube",
         "youTubePage",
         {
             Setting(K::kSecret, 762,
                     "YouTube Data &API key (optional, enables search):", "YouTube", "ApiKey"),
             Hint("Without API key, yt-dlp will be used for search (slower)."),
             Hint("Get a key at console.cloud.google.com"),
         }},
        {"SoundTouch",
         "soundTouchPage",
         {
             Hint("SoundTouch settings (changes apply on next file load):"),
             Check(580, "&Anti-alias filter", "SoundTouch", "AntiAliasFilter"),
             Setting(K::kEditableChoice, 581, "AA filter &length:", "SoundTouch", "AAFilterLength"),
             Check(582, "&Quick algorithm (lower quality, less CPU)", "SoundTouch",
                   "QuickAlgorithm"),
             Check(586, "&Prevent click (reduces artifacts)", "SoundTouch", "PreventClick"),
             Setting(K::kChoice, 587, "&Interpolation:", "SoundTouch", "Algorithm"),
             Setting(K::kNumber, 583, "&Sequence (ms):", "SoundTouch", "SequenceMs"),
             Setting(K::kNumber, 584, "See&k window:", "SoundTouch", "SeekWindowMs"),
             Setting(K::kNumber, 585, "&Overlap:", "SoundTouch", "OverlapMs"),
             Hint("(0 = automatic for Sequence/Seek window)"),
         }},
        {"Speedy",
         "speedyPage",
         {
             Hint("Google Speedy algorithm settings:"),
             Check(610, "&Enable nonlinear speedup (recommended for speech)", "Speedy",
                   "NonlinearSpeedup"),
             Hint("Speedy uses nonlinear speedup optimized for speech."),
             Hint("It compresses vowels more than consonants for clarity."),
         }},
        {"Signalsmith",
         "signalsmithPage",
         {
             Hint("Signalsmith Stretch settings (changes apply on next file load):"),
             Setting(K::kChoice, 615, "&Quality preset:", "Signalsmith", "Preset"),
             Setting(K::kNumber, 616, "&Tonality limit (Hz, 0 = auto):", "Signalsmith",
                     "TonalityLimit"),
             Hint("Higher tonality limits preserve more harmonics during pitch shift."),
             Hint("Use 0 for automatic, or 4000-8000 for speech, 8000-16000 for music."),
         }},
        {"MIDI",
         "midiPage",
         {
             Hint("MIDI playback settings (BASSMIDI):"),
             Chooser(K::kFile, 620, "&SoundFont (.sf2/.sf3):", "MIDI", "SoundFont", 621,
                     "Select SoundFont file", "SoundFont Files (*.sf2 *.sf3 *.sfz)"),
             Setting(K::kNumber, 622, "Ma&x voices (polyphony):", "MIDI", "MaxVoices"),
             Hint("(1-1000, default 128)"),
             Check(623, "Use s&inc interpolation (higher quality, more CPU)", "MIDI", "SincInterp"),
         }},
    };
}

}  // namespace

// Null when either section or key is missing, with no lookup; otherwise whatever FindSetting
// returns for the pair.
const store::SettingRow* OptionControl::Row() const {
    if (section == nullptr || key == nullptr) return nullptr;
    return store::FindSetting(section, key);
}

// The function-local static is built on the first call, and C++ guarantees it is built only once
// even with concurrent first calls. The returned span views that vector, which lives until the
// program ends.
std::span<const OptionPage> OptionPages() {
    static const std::vector<OptionPage> kPages = BuildPages();
    return kPages;
}

// Rows come in page order, then control order, and controls without a row are skipped. The
// Playback page, for example, gives at most 15 rows, because the device control has none.
std::vector<const store::SettingRow*> EditedRows() {
    std::vector<const store::SettingRow*> rows;
    for (const OptionPage& page : OptionPages())
        for (const OptionControl& control : page.controls)
            if (const store::SettingRow* row = control.Row()) rows.push_back(row);
    return rows;
}

}  // namespace lumen::options
