/*
 * Keeps named presets in an INI settings file: each preset is a section "Preset_<name>", and the
 * "Presets" section lists the names as Count plus Name0, Name1 and so on. Every operation loads
 * the file afresh. Saving and loading go through the app settings, the effect switches and
 * GetEffectParameter/SetEffectParameter. SavePreset and DeletePreset keep the name list in step
 * with the sections and write the document back.
 */
#include "playback/effect_presets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "effects/effect_chain.h"
#include "effects/effect_index.h"
#include "effects/reverb_stage.h"
#include "playback/effect_parameters.h"
#include "store/settings.h"
#include "store/settings_file.h"

namespace lumen::effects {

namespace {

constexpr const char* kListSection = "Presets";
constexpr int kStreamFlags = 4;
// Parameter ids 1..37 go into a preset; id 0 is never written or read, so loading a preset leaves
// it as it is.
constexpr int kFirstPresetParameter = 1;
constexpr int kLastPresetParameter = 37;
constexpr size_t kNameValueChars = 128;
constexpr size_t kParameterValueChars = 64;

// An empty path means the program's own settings file, taken from the current settings location.
std::filesystem::path FileOr(const std::filesystem::path& file) {
    return file.empty() ? store::CurrentSettingsLocation().settings_file : file;
}

std::string Section(const std::string& name) {
    return "Preset_" + name;
}

std::string Numbered(const char* stem, int n) {
    return stem + std::to_string(n);
}

// The text is cut to the 64-byte buffer by snprintf; for example "%.4f" of 1.5 gives "1.5000".
std::string Printf(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Returns a reference, so LoadPreset can assign through it; n must be 0..3, in the order volume,
// pitch, tempo, rate.
bool& StreamFlag(int n) {
    store::Settings& s = store::AppSettings();
    bool* flags[kStreamFlags] = {&s.cycle_volume, &s.cycle_pitch, &s.cycle_tempo, &s.cycle_rate};
    return *flags[n];
}

}  // namespace

// A missing Count reads as 0 and gives an empty list; empty NameK entries are skipped, so the
// result can be shorter than Count.
std::vector<std::string> ReadPresetNames(const store::IniDocument& ini) {
    std::vector<std::string> names;
    const int count = ini.GetInt(kListSection, "Count", 0);
    for (int i = 0; i < count; ++i) {
        std::string name = ini.GetString(kListSection, Numbered("Name", i), "", kNameValueChars);
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

void WritePresetNames(store::IniDocument& ini, const std::vector<std::string>& names) {
    // The old NameK keys are removed first, so a shorter list leaves none behind: an old count of
    // 3 and two new names removes Name2 and rewrites Name0 and Name1.
    const int old_count = ini.GetInt(kListSection, "Count", 0);
    for (int i = 0; i < old_count; ++i) ini.Remove(kListSection, Numbered("Name", i));
    ini.Set(kListSection, "Count", std::to_string(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        ini.Set(kListSection, Numbered("Name", static_cast<int>(i)), names[i]);
}

std::vector<std::string> ReadPresetNames(const std::filesystem::path& file) {
    return ReadPresetNames(store::IniDocument::Load(FileOr(file)));
}

// Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) add no count, so a multi-byte
// character is kept or dropped whole.
std::string CleanPresetName(const std::string& typed) {
    // At most the characters the dialog's buffer reads (UTF-8 sequences kept whole).
    std::string name;
    size_t chars = 0;
    for (size_t i = 0; i < typed.size(); ++i) {
        const auto byte = static_cast<unsigned char>(typed[i]);
        // With kPresetNameChars at 127, the 128th lead byte makes chars 128 and stops the copy
        // before that character starts.
        if ((byte & 0xC0) != 0x80 && ++chars > kPresetNameChars) break;
        name += typed[i];
    }
    // A name of only blanks, or an empty one, becomes "".
    const size_t first = name.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
    for (char& c : name)
        if (c == '\n' || c == '\r' || c == '=' || c == '[' || c == ']') c = '_';
    return name;
}

// Overwrites keys in an existing section of the same name; returns false for an empty name, else
// the result of saving the file.
bool SavePreset(const std::string& name, const std::filesystem::path& file) {
    if (name.empty()) return false;
    const std::filesystem::path path = FileOr(file);
    store::IniDocument ini = store::IniDocument::Load(path);
    const std::string section = Section(name);
    const store::Settings& s = store::AppSettings();
    for (int n = 0; n < kStreamFlags; ++n)
        ini.Set(section, Numbered("StreamEnabled", n), StreamFlag(n) ? "1" : "0");
    ini.Set(section, "Pitch", Printf("%.4f", s.pitch));
    ini.Set(section, "Tempo", Printf("%.4f", s.tempo));
    ini.Set(section, "Rate", Printf("%.4f", s.rate));
    ini.Set(section, "ReverbAlgorithm", std::to_string(ReverbAlgorithm()));
    // Writes the switch of every effect index from 0, while LoadPreset restores them only from 1.
    for (int n = 0; n < kEffectIndexCount; ++n)
        ini.Set(section, Numbered("DSPEnabled", n), IsEffectEnabled(n) ? "1" : "0");
    for (int id = kFirstPresetParameter; id <= kLastPresetParameter; ++id)
        ini.Set(section, Numbered("Param", id), Printf("%.6f", GetEffectParameter(id)));
    std::vector<std::string> names = ReadPresetNames(ini);
    // A name already listed keeps its place, so saving a preset again does not duplicate it.
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
        WritePresetNames(ini, names);
    }
    return ini.Save(path);
}

// The "Pitch" key marks the section as present; without it nothing is changed and false is
// returned.
bool LoadPreset(const std::string& name, const std::filesystem::path& file) {
    if (name.empty()) return false;
    const store::IniDocument ini = store::IniDocument::Load(FileOr(file));
    const std::string section = Section(name);
    if (!ini.Get(section, "Pitch")) return false;
    // A missing key gives the fallback text; atof makes text that is not a number into 0.
    const auto number = [&](const char* key, const char* fallback) {
        return static_cast<float>(std::atof(ini.GetString(section, key, fallback, 64).c_str()));
    };
    // A missing switch key keeps the current value.
    const auto flag = [&](const std::string& key, bool current) {
        return ini.GetInt(section, key, current ? 1 : 0) != 0;
    };
    store::Settings& s = store::AppSettings();
    s.pitch = number("Pitch", "0");
    s.tempo = number("Tempo", "0");
    s.rate = number("Rate", "1");
    for (int n = 0; n < kStreamFlags; ++n)
        StreamFlag(n) = flag(Numbered("StreamEnabled", n), StreamFlag(n));
    const int algorithm =
        std::clamp(ini.GetInt(section, "ReverbAlgorithm", ReverbAlgorithm()), 0, 3);
    SetReverbAlgorithm(algorithm);
    for (int n = 1; n < kEffectIndexCount; ++n)
        SetEffectEnabled(n, flag(Numbered("DSPEnabled", n), IsEffectEnabled(n)));
    // The switches are set before the parameters; a missing or empty ParamN passes the current
    // value back through SetEffectParameter, which clamps and applies it again.
    for (int id = kFirstPresetParameter; id <= kLastPresetParameter; ++id) {
        const std::string value =
            ini.GetString(section, Numbered("Param", id), "", kParameterValueChars);
        SetEffectParameter(id, value.empty() ? GetEffectParameter(id)
                                             : static_cast<float>(std::atof(value.c_str())));
    }
    return true;
}

// Removes the section even when the name is not listed; returns whether it was in the list, and
// the file is saved either way without checking the result.
bool DeletePreset(const std::string& name, const std::filesystem::path& file) {
    if (name.empty()) return false;
    const std::filesystem::path path = FileOr(file);
    store::IniDocument ini = store::IniDocument::Load(path);
    ini.RemoveSection(Section(name));
    std::vector<std::string> names = ReadPresetNames(ini);
    const auto removed = std::remove(names.begin(), names.end(), name);
    const bool found = removed != names.end();
    names.erase(removed, names.end());
    if (found) WritePresetNames(ini, names);
    ini.Save(path);
    return found;
}

}  // namespace lumen::effects
