// Writing the update script and starting it as a process of its own that outlives the program.
#pragma once

#include <filesystem>
#include <string>

namespace lumen::updater {

// Writes `text` to `script` (mode 0700), replacing what had that name; a link there is removed,
// never followed. False when the file cannot be written whole.
bool WriteUpdateScript(const std::filesystem::path& script, const std::string& text);

// Starts "/bin/sh script" in `working_folder`, in a session of its own (so closing the program
// does not end it), with input and output on /dev/null and default signal handling. An
// argument vector, no command line. False when it could not be started.
bool LaunchUpdateScript(const std::filesystem::path& script,
                        const std::filesystem::path& working_folder);

}  // namespace lumen::updater
