# libFuzzer targets over the web scanners and the parsers of local files. The program is built
# with the project's compiler; these need clang's -fsanitize=fuzzer, so they are compiled
# straight from the parsers' sources with clang++ when it is there, and each gets a short,
# seeded run as a test (minutes each in a fuzz build: -DLUMEN_FUZZ_MINUTES=N). Without clang
# the mutation tests (lumen_web_tests, lumen_core_tests) still run the same checks (see
# fuzz/README).
set(LUMEN_FUZZ_MINUTES 0 CACHE STRING "Minutes each parser fuzz target runs as a test (0: a short run)")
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
        "${PROJECT_SOURCE_DIR}/src/net/release_json.cpp"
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
                    "${PROJECT_SOURCE_DIR}/src/net/release_json.h"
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

    # The parsers of local files, each target built from its parser's own sources only.
    set(src "${PROJECT_SOURCE_DIR}/src")
    set(ini_sources "${src}/store/ini_document.cpp")
    set(playlist_sources ${ini_sources} "${src}/playlist/playlist_files.cpp"
        "${src}/playlist/folder_scan.cpp" "${src}/net/utf8_text.cpp"
        "${src}/base/entry_name.cpp")
    set(tag_field_sources ${ini_sources} "${src}/playback/tag_fields.cpp")
    if(LUMEN_FUZZ_MINUTES GREATER 0)
        math(EXPR seconds "${LUMEN_FUZZ_MINUTES} * 60")
        set(length -max_total_time=${seconds})
        math(EXPR limit "${seconds} + 300")
    else()
        set(length -runs=20000)
        set(limit 300)
    endif()
    set(parser_binaries)
    # lumen_parser_fuzzer(NAME SEED_FOLDER SOURCE...)
    function(lumen_parser_fuzzer name seeds)
        set(target "fuzz_${name}")
        add_custom_command(
            OUTPUT "${LUMEN_FUZZ_DIR}/${target}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${LUMEN_FUZZ_DIR}/${target}-corpus"
            COMMAND "${LUMEN_FUZZ_CXX}" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined
                    -fno-sanitize-recover=undefined
                    -I "${src}" -I "${PROJECT_SOURCE_DIR}/fuzz"
                    "${PROJECT_SOURCE_DIR}/fuzz/${target}.cpp" ${ARGN}
                    -o "${LUMEN_FUZZ_DIR}/${target}"
            DEPENDS "${PROJECT_SOURCE_DIR}/fuzz/${target}.cpp"
                    "${PROJECT_SOURCE_DIR}/fuzz/parser_driver.h" ${ARGN}
            COMMENT "Building libFuzzer target ${target}"
            VERBATIM)
        set(parser_binaries ${parser_binaries} "${LUMEN_FUZZ_DIR}/${target}" PARENT_SCOPE)
        add_test(NAME ${target}_run
            COMMAND "${LUMEN_FUZZ_DIR}/${target}" ${length} -seed=1 -max_len=65536 -timeout=10
                    -rss_limit_mb=2048 "${LUMEN_FUZZ_DIR}/${target}-corpus"
                    "${PROJECT_SOURCE_DIR}/tests/fixtures/parsers/${seeds}")
        set_tests_properties(${target}_run PROPERTIES TIMEOUT ${limit})
    endfunction()
    lumen_parser_fuzzer(ini_pls ini ${playlist_sources})
    lumen_parser_fuzzer(m3u m3u ${playlist_sources})
    lumen_parser_fuzzer(midi midi "${src}/audio/midi_file.cpp")
    lumen_parser_fuzzer(mp3_info mp3 "${src}/audio/mp3_info.cpp")
    lumen_parser_fuzzer(id3 id3 ${tag_field_sources} "${src}/playback/chapter_tags.cpp")
    lumen_parser_fuzzer(icy_headers icy ${tag_field_sources} "${src}/audio/icy_headers.cpp")
    lumen_parser_fuzzer(tag_reader tags "${src}/audio/tag_reader.cpp")
    add_custom_target(lumen_parser_fuzzers DEPENDS ${parser_binaries})
    add_dependencies(lumen_core_tests lumen_parser_fuzzers)
endif()
