# libFuzzer targets over the web scanners. The program is built with the project's compiler;
# these need clang's -fsanitize=fuzzer, so they are compiled straight from the scanner sources
# with clang++ when it is there, and each gets a short, seeded run as a test. Without clang the
# mutation test inside lumen_web_tests still runs the same checks (see fuzz/README).
find_program(LUMEN_FUZZ_CXX NAMES clang++ clang++-16 clang++-15 clang++-14)
if(LUMEN_FUZZ_CXX AND NOT DEFINED LUMEN_FUZZ_WORKS)
    set(probe_dir "${CMAKE_BINARY_DIR}/fuzz-probe")
    file(MAKE_DIRECTORY "${probe_dir}")
    file(WRITE "${probe_dir}/probe.cpp"
        "#include <cstddef>\n#include <cstdint>\n"
        "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
    execute_process(
        COMMAND "${LUMEN_FUZZ_CXX}" -fsanitize=fuzzer,address "${probe_dir}/probe.cpp"
                -o "${probe_dir}/probe"
        RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
    if(probe_result EQUAL 0)
        set(LUMEN_FUZZ_WORKS ON CACHE BOOL "clang++ builds libFuzzer targets")
    else()
        set(LUMEN_FUZZ_WORKS OFF CACHE BOOL "clang++ builds libFuzzer targets")
    endif()
endif()

if(LUMEN_FUZZ_CXX AND LUMEN_FUZZ_WORKS)
    set(LUMEN_FUZZ_SOURCES
        "${PROJECT_SOURCE_DIR}/src/net/url_encoding.cpp"
        "${PROJECT_SOURCE_DIR}/src/net/utf8_text.cpp"
        "${PROJECT_SOURCE_DIR}/src/radio/station_scan.cpp"
        "${PROJECT_SOURCE_DIR}/src/podcasts/feed_scan.cpp"
        "${PROJECT_SOURCE_DIR}/src/podcasts/opml_scan.cpp"
        "${PROJECT_SOURCE_DIR}/src/podcasts/podcast_search_scan.cpp")
    set(LUMEN_FUZZ_DIR "${CMAKE_BINARY_DIR}/fuzz")
    set(fuzz_binaries)
    foreach(target fuzz_web_scanners fuzz_feed_reader)
        add_custom_command(
            OUTPUT "${LUMEN_FUZZ_DIR}/${target}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${LUMEN_FUZZ_DIR}/${target}-corpus"
            COMMAND "${LUMEN_FUZZ_CXX}" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined
                    -fno-sanitize-recover=undefined
                    -I "${PROJECT_SOURCE_DIR}/src" -I "${PROJECT_SOURCE_DIR}/fuzz"
                    "${PROJECT_SOURCE_DIR}/fuzz/${target}.cpp" ${LUMEN_FUZZ_SOURCES}
                    -o "${LUMEN_FUZZ_DIR}/${target}"
            DEPENDS "${PROJECT_SOURCE_DIR}/fuzz/${target}.cpp"
                    "${PROJECT_SOURCE_DIR}/fuzz/scanner_driver.h" ${LUMEN_FUZZ_SOURCES}
                    "${PROJECT_SOURCE_DIR}/src/net/url_encoding.h"
                    "${PROJECT_SOURCE_DIR}/src/net/utf8_text.h"
                    "${PROJECT_SOURCE_DIR}/src/radio/station_scan.h"
                    "${PROJECT_SOURCE_DIR}/src/podcasts/feed_scan.h"
                    "${PROJECT_SOURCE_DIR}/src/podcasts/opml.h"
                    "${PROJECT_SOURCE_DIR}/src/podcasts/podcast_search.h"
            COMMENT "Building libFuzzer target ${target}"
            VERBATIM)
        list(APPEND fuzz_binaries "${LUMEN_FUZZ_DIR}/${target}")
        # New inputs go to the build tree's corpus; the fixtures are only read as seeds.
        add_test(NAME ${target}_short_run
            COMMAND "${LUMEN_FUZZ_DIR}/${target}" -runs=15000 -seed=1 -max_len=8192 -timeout=10
                    "${LUMEN_FUZZ_DIR}/${target}-corpus" "${PROJECT_SOURCE_DIR}/tests/fixtures/web")
        set_tests_properties(${target}_short_run PROPERTIES TIMEOUT 300)
    endforeach()
    add_custom_target(lumen_web_fuzzers DEPENDS ${fuzz_binaries})
    add_dependencies(lumen_web_tests lumen_web_fuzzers)
endif()
