# Decoding tests and their fixtures. The media are generated at build time into the build tree
# (the ffmpeg CLI from install-deps.sh, plus our own DSF writer); nothing binary is committed.
add_executable(lumen_make_dsf "${PROJECT_SOURCE_DIR}/tests/fixtures/make_dsf.cpp")

set(LUMEN_AUDIO_FIXTURE_DIR "${CMAKE_CURRENT_BINARY_DIR}/audio-fixtures")
set(LUMEN_AUDIO_FIXTURE_SCRIPT "${PROJECT_SOURCE_DIR}/tests/fixtures/make-audio-fixtures.sh")
add_custom_command(
    OUTPUT "${LUMEN_AUDIO_FIXTURE_DIR}/done.stamp"
    COMMAND sh "${LUMEN_AUDIO_FIXTURE_SCRIPT}" "${LUMEN_AUDIO_FIXTURE_DIR}"
            "$<TARGET_FILE:lumen_make_dsf>"
    COMMAND "${CMAKE_COMMAND}" -E touch "${LUMEN_AUDIO_FIXTURE_DIR}/done.stamp"
    DEPENDS "${LUMEN_AUDIO_FIXTURE_SCRIPT}" lumen_make_dsf
    COMMENT "Generating audio decoding fixtures"
    VERBATIM)
add_custom_target(lumen_audio_fixtures DEPENDS "${LUMEN_AUDIO_FIXTURE_DIR}/done.stamp")

add_executable(lumen_audio_decoding_tests
    "${CMAKE_CURRENT_LIST_DIR}/decoding_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/decoding_seek_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/decoding_modules_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/tag_reader_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/hostile_files_test.cpp"
)
add_dependencies(lumen_audio_decoding_tests lumen_audio_fixtures)
target_compile_definitions(lumen_audio_decoding_tests PRIVATE
    LUMEN_AUDIO_FIXTURE_DIR="${LUMEN_AUDIO_FIXTURE_DIR}")
target_link_libraries(lumen_audio_decoding_tests PRIVATE lumen_test_support lumen_audio)
gtest_discover_tests(lumen_audio_decoding_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
