// Picking up where the listener left off: the whole queue with its current entry and position
// (saved in the settings file at exit), and per-file remembered positions (in the database).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "store/ini_document.h"

namespace lumen::store {

struct Settings;

// The queue, the current entry and `position` seconds into it, into the Playlist and State
// sections (both rewritten whole).
void WritePlaybackState(IniDocument& ini, const Settings& settings);

struct SavedState {
    std::vector<std::string> entries;
    int current = -1;     // -1 when nothing is to be opened
    double position = 0;  // seconds into the current entry
};
// What a start without files should load; an empty list when nothing.
SavedState ReadPlaybackState(const IniDocument& ini, const Settings& settings);

// The parts that need the running program.
void RestorePlaybackState(const std::filesystem::path& settings_file);
double RememberedPosition(const std::string& entry);
void SaveRememberedPosition(const std::string& entry);

}  // namespace lumen::store
