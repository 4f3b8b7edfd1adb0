// Making the player the desktop's default handler of its audio, video and playlist file types,
// the XDG way: a lumenplayer.desktop of the user's naming the program, and the default
// application per MIME type in the user's mimeapps.list. Only our own defaults are ever
// written or removed; failures are ignored, as a missing association harms nothing.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace lumen::platform {

struct FileType {
    const char* extension;    // ".mp3"
    const char* description;  // "MP3 Audio"
    const char* mime_type;    // the type the desktop gives files with this extension
};
std::span<const FileType> FileTypes();

inline constexpr char kDesktopFileName[] = "lumenplayer.desktop";

// $XDG_CONFIG_HOME/mimeapps.list and $XDG_DATA_HOME/applications/lumenplayer.desktop.
std::filesystem::path MimeAppsListPath();
std::filesystem::path UserDesktopFilePath();

// True exactly when the default application of the extension's MIME type is ours.
bool IsFileTypeRegistered(std::string_view extension);
// Makes us the default of every table type that is not ours yet (another program's default is
// taken over); writes the desktop file naming `executable` when it is missing.
void RegisterAllFileTypes(const std::filesystem::path& executable);
// Removes the defaults that are ours; another program's defaults stay.
void UnregisterAllFileTypes();

}  // namespace lumen::platform
