/*
 * Decides where the settings and database files live, keeps that choice in a file-level global,
 * owns the program's single Settings object, and loads and saves the INI file. Loading is split in
 * two: LoadSettings reads the main group, then overwrites the yt-dlp path with a fresh search and
 * applies the language, while LoadEffectSettings reads the effects group on its own. Saving
 * reloads the file on disk and overlays the schema rows onto it, so sections that are never
 * written keep whatever the file already held.
 */
#include "store/settings_file.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "base/text_table.h"
#include "platform/paths.h"

namespace lumen::store {
namespace fs = std::filesystem;

namespace {
// Holds an empty location until SetSettingsLocation runs; CurrentSettingsLocation hands out a
// reference to it.
SettingsLocation g_location;

// True only for a regular file that this process may execute, as access(X_OK) decides; a failed
// status check counts as false.
bool IsExecutableFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}
}  // namespace

SettingsLocation ResolveSettingsLocation(const fs::path& executable_folder) {
    std::error_code ec;
    SettingsLocation location;
    // Only the marker's presence matters; an error while checking counts as absent and gives the
    // portable layout.
    if (fs::exists(executable_folder / "installed.txt", ec)) {
        location.installed = true;
        fs::path config = platform::ConfigHome() / "Lumenplayer";
        fs::path data = platform::DataHome() / "Lumenplayer";
        fs::create_directories(config, ec);  // failure shows up as writes that fail
        fs::create_directories(data, ec);
        location.settings_file = config / "Lumenplayer.ini";
        location.database_file = data / "Lumenplayer.db";
    } else {
        location.settings_file = executable_folder / "Lumenplayer.ini";
        location.database_file = executable_folder / "Lumenplayer.db";
    }
    return location;
}

void SetSettingsLocation(const SettingsLocation& location) {
    g_location = location;
}
const SettingsLocation& CurrentSettingsLocation() {
    return g_location;
}

Settings& AppSettings() {
    // Built on the first call, with every schema row at its default.
    static Settings settings;
    return settings;
}

bool ReadAllowMultipleInstances(const fs::path& settings_file) {
    // A missing key, or an unreadable file, gives 0, so single-instance is the default.
    return IniDocument::Load(settings_file).GetInt("Playback", "AllowMultipleInstances", 0) != 0;
}

fs::path FindYtdlp(const fs::path& executable_folder) {
    // These three fixed places only need to be regular files; only the entries found on PATH must
    // also be executable.
    for (const fs::path& candidate :
         {platform::DataHome() / "Lumenplayer" / "yt-dlp", executable_folder / "lib" / "yt-dlp",
          executable_folder / "yt-dlp"}) {
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    const char* path_variable = std::getenv("PATH");
    // An unset PATH uses this fallback list; a PATH that is set but empty searches nothing.
    std::string_view search =
        path_variable != nullptr ? path_variable : "/usr/local/bin:/usr/bin:/bin";
    while (!search.empty()) {
        size_t colon = search.find(':');
        std::string_view folder = search.substr(0, colon);
        // When no colon is left, this is the last entry, so search is emptied to end the loop.
        search = colon == std::string_view::npos ? std::string_view{} : search.substr(colon + 1);
        // Relative entries would make the result depend on the current folder: skip them.
        if (folder.empty() || folder.front() != '/') continue;
        fs::path candidate = fs::path(folder) / "yt-dlp";
        if (IsExecutableFile(candidate)) return candidate;
    }
    return {};
}

void LoadSettings(const fs::path& settings_file, const fs::path& executable_folder,
                  Settings& settings) {
    IniDocument ini = IniDocument::Load(settings_file);
    ReadMainSettings(ini, settings);
    settings.ytdlp_path = FindYtdlp(executable_folder).string();
    text::SetLanguage(settings.language);
}

void LoadEffectSettings(const fs::path& settings_file, Settings& settings) {
    ReadEffectSettings(IniDocument::Load(settings_file), settings);
}

bool SaveSettings(const fs::path& settings_file, const Settings& settings) {
    // Loading first keeps every section the schema does not write; a missing file gives an empty
    // document, so only the written rows are saved.
    IniDocument ini = IniDocument::Load(settings_file);
    WriteSettings(settings, ini);
    return ini.Save(settings_file);
}

}  // namespace lumen::store
