/*
 * Finds the program's own location and the per-user folders it uses, following the XDG base
 * directory and xdg-user-dirs rules. Each public function works out its answer anew on every call
 * from the environment, the password database and the user-dirs.dirs file; nothing is cached. The
 * base folders go through XdgFolder, which ignores a variable unless it holds an absolute path.
 * The user folders (Music, Downloads, Pictures) read ConfigHome()/user-dirs.dirs with ReadUserDir
 * before falling back to a name under the home folder. RuntimeDir is the only function that
 * creates anything on disk.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace lumen::platform {
namespace fs = std::filesystem;

namespace {

// An environment variable that names an absolute path; XDG says relative values are invalid.
fs::path AbsoluteFromEnv(const char* name) {
    const char* value = std::getenv(name);
    // Unset, empty and relative values all give an empty path, which callers take as "use the
    // default".
    if (value == nullptr || value[0] != '/') return {};
    return fs::path(value);
}

// For example XDG_CONFIG_HOME=config is ignored and gives $HOME/.config.
fs::path XdgFolder(const char* variable, const char* default_under_home) {
    fs::path from_env = AbsoluteFromEnv(variable);
    if (!from_env.empty()) return from_env;
    return HomeFolder() / default_under_home;
}

}  // namespace

fs::path ExecutablePath() {
    std::error_code ec;
    // /proc/self/exe is a link to the running binary. When it cannot be read the result is empty,
    // and ExecutableFolder() is then empty too.
    fs::path resolved = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    fs::path canonical = fs::weakly_canonical(resolved, ec);
    // A failing weakly_canonical is not fatal: the link target as read is kept.
    return ec ? resolved : canonical;
}

fs::path ExecutableFolder() {
    return ExecutablePath().parent_path();
}

fs::path LibraryFolder() {
    return ExecutableFolder() / "lib";
}

fs::path HomeFolder() {
    fs::path home = AbsoluteFromEnv("HOME");
    if (!home.empty()) return home;
    // The password database is asked only when $HOME is missing or relative; "/" is the last
    // resort.
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return fs::path(entry->pw_dir);
    return fs::path("/");
}

fs::path ConfigHome() {
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}
fs::path DataHome() {
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}
fs::path StateHome() {
    return XdgFolder("XDG_STATE_HOME", ".local/state");
}
fs::path CacheHome() {
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

fs::path TempFolder() {
    fs::path from_env = AbsoluteFromEnv("TMPDIR");
    return from_env.empty() ? fs::path("/tmp") : from_env;
}

fs::path RuntimeDir() {
    fs::path from_env = AbsoluteFromEnv("XDG_RUNTIME_DIR");
    if (!from_env.empty()) return from_env;

    // Without a runtime folder, make one only this user can enter. An existing folder is used
    // only when it is a real directory owned by us with no access for others.
    fs::path fallback = TempFolder() / ("lumenplayer-runtime-" + std::to_string(getuid()));
    // EEXIST is allowed so a folder from an earlier run is reused, but only after the checks
    // below.
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info {};
    // lstat does not follow links, so a symbolic link at this path fails S_ISDIR, and so does a
    // folder that group or others can enter; both give an empty result.
    if (lstat(fallback.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 0077) != 0)
        return {};
    return fallback;
}

fs::path ReadUserDir(const fs::path& user_dirs_file, const std::string& name,
                     const fs::path& home) {
    std::ifstream in(user_dirs_file);
    std::string line;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // Matches the name at the start of the line; the '=' check below rejects longer names such
        // as XDG_MUSIC_DIRS.
        if (line.compare(start, name.size(), name) != 0) continue;
        size_t pos = start + name.size();
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
        if (pos >= line.size() || line[pos] != '=') continue;
        // Trailing blanks and the CR of a line with CRLF ending are stripped before the quotes are
        // removed.
        std::string value = line.substr(pos + 1);
        while (!value.empty() &&
               (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // For example "$HOME/Musik" gives home/"Musik", and "$HOME//Musik" gives the same because
        // the leading slashes are skipped. A value such as "$HOMEX" does not match, and the search
        // goes on to later lines.
        if (value.rfind("$HOME", 0) == 0) {
            std::string rest = value.substr(5);
            if (!rest.empty() && rest[0] != '/') continue;
            // "$HOME/" alone means the home folder itself; xdg-user-dirs treats that as unset.
            if (rest.find_first_not_of('/') == std::string::npos) return {};
            return home / rest.substr(rest.find_first_not_of('/'));
        }
        // A relative value is skipped, so the first valid line for the name wins.
        if (!value.empty() && value[0] == '/') return fs::path(value);
    }
    // Also empty when the file cannot be opened.
    return {};
}

namespace {
fs::path UserDir(const char* name, const char* fallback) {
    fs::path home = HomeFolder();
    // The file lives under ConfigHome(), so a relocated XDG_CONFIG_HOME is followed.
    fs::path found = ReadUserDir(ConfigHome() / "user-dirs.dirs", name, home);
    return found.empty() ? home / fallback : found;
}
}  // namespace

fs::path MusicFolder() {
    return UserDir("XDG_MUSIC_DIR", "Music");
}
fs::path DownloadsFolder() {
    return UserDir("XDG_DOWNLOAD_DIR", "Downloads");
}
fs::path PicturesFolder() {
    return UserDir("XDG_PICTURES_DIR", "Pictures");
}

std::filesystem::path DefaultLogPath() {
    return StateHome() / "Lumenplayer" / "lumenplayer.log";
}

}  // namespace lumen::platform
