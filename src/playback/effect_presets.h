// Effect presets: named snapshots of the sound settings (the stream parameters in the cycle,
// pitch, tempo and rate, the reverb algorithm, the effect switches and every effect parameter)
// kept in the settings file, read afresh for every operation.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "store/ini_document.h"

namespace lumen::effects {

// How many presets the menu lists (in each of its two lists).
inline constexpr int kPresetMenuLimit = 100;
// Longest name the save dialog takes, in characters.
inline constexpr size_t kPresetNameChars = 127;

std::vector<std::string> ReadPresetNames(const store::IniDocument& ini);
void WritePresetNames(store::IniDocument& ini, const std::vector<std::string>& names);

// What the save dialog makes of a typed name: blanks trimmed at both ends; line ends, "=",
// "[" and "]" replaced by "_"; at most kPresetNameChars characters.
std::string CleanPresetName(const std::string& typed);

// On the settings file `file` (the program's own when empty).
bool SavePreset(const std::string& name, const std::filesystem::path& file = {});
bool LoadPreset(const std::string& name, const std::filesystem::path& file = {});
bool DeletePreset(const std::string& name, const std::filesystem::path& file = {});
std::vector<std::string> ReadPresetNames(const std::filesystem::path& file = {});

}  // namespace lumen::effects
