# Script mode: writes OUTPUT with the program version and the short commit of SOURCE_DIR.
set(commit "0000000")
find_package(Git QUIET)
if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse HEAD
                    WORKING_DIRECTORY "${SOURCE_DIR}"
                    OUTPUT_VARIABLE full_commit
                    RESULT_VARIABLE git_result
                    OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
    if(git_result EQUAL 0 AND full_commit MATCHES "^[0-9a-f]+$")
        string(SUBSTRING "${full_commit}" 0 7 commit)
    endif()
endif()
set(content "// Generated at build time; do not edit.
#include \"base/build_info.h\"

namespace lumen {
const char* const kProgramVersion = \"${VERSION}\";
const char* const kBuildCommit = \"${commit}\";
}  // namespace lumen
")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
else()
    set(old "")
endif()
if(NOT old STREQUAL content)
    file(WRITE "${OUTPUT}" "${content}")
endif()
