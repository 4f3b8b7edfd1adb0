// Version and build commit, fixed when the program is built. The updater compares releases
// against these two constants.
#pragma once

namespace lumen {

inline constexpr const char* kProgramName = "Lumenplayer";
extern const char* const kProgramVersion;  // "1.25"
extern const char* const kBuildCommit;     // first 7 hex digits of the commit built from

}  // namespace lumen
