// Where the program and its per-user files live on this system (XDG base directories).
#pragma once

#include <filesystem>
#include <string>

namespace lumen::platform {

// The running executable, symbolic links resolved (through /proc/self/exe).
std::filesystem::path ExecutablePath();
// The folder holding the executable.
std::filesystem::path ExecutableFolder();
// ExecutableFolder()/lib: optional libraries and tools loaded at run time.
std::filesystem::path LibraryFolder();

// The XDG base directories: the variable when it holds an absolute path, else its default
// under $HOME ($XDG_CONFIG_HOME: ~/.config, $XDG_DATA_HOME: ~/.local/share,
// $XDG_STATE_HOME: ~/.local/state, $XDG_CACHE_HOME: ~/.cache).
std::filesystem::path ConfigHome();
std::filesystem::path DataHome();
std::filesystem::path StateHome();
// Where the program writes its log: $XDG_STATE_HOME/Lumenplayer/lumenplayer.log.
std::filesystem::path DefaultLogPath();
std::filesystem::path CacheHome();

// $XDG_RUNTIME_DIR when set and absolute; otherwise a private folder (mode 0700) made for this
// user under the temporary folder. Empty when neither can be had.
std::filesystem::path RuntimeDir();

// The user's home: $HOME, else the password database entry.
std::filesystem::path HomeFolder();

// Music, Downloads and Pictures from ~/.config/user-dirs.dirs (XDG_MUSIC_DIR,
// XDG_DOWNLOAD_DIR, XDG_PICTURES_DIR), else ~/Music, ~/Downloads and ~/Pictures.
std::filesystem::path MusicFolder();
std::filesystem::path DownloadsFolder();
std::filesystem::path PicturesFolder();

// $TMPDIR when set and absolute, else /tmp.
std::filesystem::path TempFolder();

// Reads one entry of a user-dirs.dirs file ("XDG_MUSIC_DIR") with the shell-like rules of
// xdg-user-dirs: a quoted value, "$HOME/" expanded, or an absolute path. Empty when missing.
std::filesystem::path ReadUserDir(const std::filesystem::path& user_dirs_file,
                                  const std::string& name, const std::filesystem::path& home);

}  // namespace lumen::platform
