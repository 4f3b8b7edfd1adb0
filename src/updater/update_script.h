// The script that replaces the program's files with a downloaded release: it waits for the
// program to exit, unpacks the archive, copies it over the program folder, starts the program
// again and deletes itself. POSIX sh; every path is written as one single-quoted word, so any
// name (spaces, quotes, "$", non-ASCII bytes) addresses exactly the file meant.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lumen::updater {

enum class ArchiveKind { kTar, kZip };

struct ScriptPlan {
    std::filesystem::path archive;         // the verified download
    std::filesystem::path archive_folder;  // its private folder, removed with it (may be empty)
    std::filesystem::path unpack_folder;   // program folder/update_temp
    std::filesystem::path program_folder;
    std::string executable_name;  // a file name in the program folder
    std::filesystem::path script;
    ArchiveKind kind = ArchiveKind::kTar;
    long program_pid = 0;  // the script waits for this process to end
};

// `text` as one word of sh: in single quotes, each "'" written as '\''.
std::string QuoteForShell(std::string_view text);

// The script for `plan`. Paths must be absolute (they are checked by the caller).
std::string BuildUpdateScript(const ScriptPlan& plan);

}  // namespace lumen::updater
