// The program's command line: options, and the paths it names.
#pragma once

#include <string>
#include <vector>

namespace lumen {

struct CommandLine {
    bool show_help = false;
    bool show_version = false;
    bool echo_speech = false;
    std::vector<std::string> paths;  // existing files and folders named, in order, made absolute
};

// --help, --version and --echo-speech are the only options; every other argument that does not
// name an existing path (an unknown option, a URL, a missing file) is ignored.
CommandLine ParseCommandLine(int argc, char** argv);

std::string UsageText();
std::string VersionText();

}  // namespace lumen
