// Where Lumenplayer.ini lives (portable or installed copy), and loading and saving it.
#pragma once

#include <filesystem>

#include "store/settings.h"

namespace lumen::store {

struct SettingsLocation {
    std::filesystem::path settings_file;  // Lumenplayer.ini
    std::filesystem::path database_file;  // Lumenplayer.db, placed by the same rule
    bool installed = false;
};

// installed.txt beside the executable makes an installed copy, whose files live under
// $XDG_CONFIG_HOME/Lumenplayer (settings) and $XDG_DATA_HOME/Lumenplayer (database); those
// folders are created when missing. Otherwise both files live beside the executable.
SettingsLocation ResolveSettingsLocation(const std::filesystem::path& executable_folder);

// The program-wide settings location, decided once at start-up before any setting is read.
void SetSettingsLocation(const SettingsLocation& location);
const SettingsLocation& CurrentSettingsLocation();

// The program's settings (main thread only).
Settings& AppSettings();

// Read before anything else at start-up, straight from the file.
bool ReadAllowMultipleInstances(const std::filesystem::path& settings_file);

// Reads the main sections, detects the yt-dlp executable afresh and sets the user-interface
// language from the result.
void LoadSettings(const std::filesystem::path& settings_file,
                  const std::filesystem::path& executable_folder, Settings& settings);
// Reads DSPEffects, DSPParams and RecentFiles.
void LoadEffectSettings(const std::filesystem::path& settings_file, Settings& settings);
// Writes every setting, keeping the sections other parts own (hotkeys, playback state,
// presets). The file is replaced atomically; false when it could not be written.
bool SaveSettings(const std::filesystem::path& settings_file, const Settings& settings);

// The first of: $XDG_DATA_HOME/Lumenplayer/yt-dlp, <executable folder>/lib/yt-dlp,
// <executable folder>/yt-dlp, yt-dlp on $PATH. Empty when none exists.
std::filesystem::path FindYtdlp(const std::filesystem::path& executable_folder);

}  // namespace lumen::store
