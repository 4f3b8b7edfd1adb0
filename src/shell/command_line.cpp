/*
 * Turns the program's arguments into a CommandLine and supplies the texts printed for --help and
 * --version. ParseCommandLine reads argv from index 1, sets a flag for each option it knows, and
 * keeps an argument as a path only when it names something that exists, preserving the order
 * given.
 */
#include "shell/command_line.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/build_info.h"

namespace lumen {

CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine result;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            result.show_help = true;
        } else if (arg == "--version") {
            result.show_version = true;
        } else if (arg == "--echo-speech") {
            result.echo_speech = true;
        } else {
            std::error_code ec;
            // When the existence check itself fails, `ec` is set and exists() returns false, so
            // the argument is dropped just like a missing file.
            if (!std::filesystem::exists(std::filesystem::path(arg), ec)) continue;
            // Made absolute here: a running instance (and the saved state, recent files and
            // positions) would otherwise read it against another folder.
            std::filesystem::path absolute = std::filesystem::absolute(arg, ec);
            // If absolute() fails, the argument is kept exactly as typed. Otherwise dot segments
            // are removed: "a/../b.mp3" given from /home/u becomes "/home/u/b.mp3".
            result.paths.push_back(ec ? std::string(arg) : absolute.lexically_normal().string());
        }
    }
    return result;
}

std::string UsageText() {
    return "Usage: lumenplayer [OPTION]... [FILE|FOLDER]...\n"
           "Keyboard-driven media player for screen-reader users.\n"
           "\n"
           "Files and folders named on the command line are played; when Lumenplayer is\n"
           "already running they are handed to the running player.\n"
           "\n"
           "  --echo-speech  also print every announcement to standard output\n"
           "  --help         show this help and exit\n"
           "  --version      show the version and build commit and exit\n";
}

std::string VersionText() {
    return std::string(kProgramName) + " " + kProgramVersion + " (" + kBuildCommit + ")\n";
}

}  // namespace lumen
