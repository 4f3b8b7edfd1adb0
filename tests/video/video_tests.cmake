# The video engine over the real libmpv, on media generated at build time (ffmpeg from
# install-deps.sh); the player draws and sounds nowhere (vo=null, ao=null).
set(LUMEN_VIDEO_FIXTURE_DIR "${CMAKE_CURRENT_BINARY_DIR}/video-fixtures")
set(LUMEN_VIDEO_FIXTURE_SCRIPT "${PROJECT_SOURCE_DIR}/tests/fixtures/make-video-fixtures.sh")
add_custom_command(
    OUTPUT "${LUMEN_VIDEO_FIXTURE_DIR}/done.stamp"
    COMMAND sh "${LUMEN_VIDEO_FIXTURE_SCRIPT}" "${LUMEN_VIDEO_FIXTURE_DIR}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${LUMEN_VIDEO_FIXTURE_DIR}/done.stamp"
    DEPENDS "${LUMEN_VIDEO_FIXTURE_SCRIPT}"
    COMMENT "Generating video fixtures"
    VERBATIM)
add_custom_target(lumen_video_fixtures DEPENDS "${LUMEN_VIDEO_FIXTURE_DIR}/done.stamp")

add_executable(lumen_video_tests
    "${CMAKE_CURRENT_LIST_DIR}/video_engine_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/video_screen_test.cpp"
)
add_dependencies(lumen_video_tests lumen_video_fixtures)
target_compile_definitions(lumen_video_tests PRIVATE
    LUMEN_VIDEO_FIXTURE_DIR="${LUMEN_VIDEO_FIXTURE_DIR}")
target_link_libraries(lumen_video_tests PRIVATE lumen_test_support)
gtest_discover_tests(lumen_video_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
