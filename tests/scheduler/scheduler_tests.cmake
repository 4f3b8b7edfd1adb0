# Audiobook chapters, the recording edge cases and the scheduler, on real media, the silent
# audio device, a real SQLite database and a local HTTP server.
set(LUMEN_SCHEDULER_FIXTURE_DIR "${CMAKE_CURRENT_BINARY_DIR}/scheduler-fixtures")
set(LUMEN_SCHEDULER_FIXTURE_SCRIPT "${PROJECT_SOURCE_DIR}/tests/fixtures/make-scheduler-fixtures.sh")
add_custom_command(
    OUTPUT "${LUMEN_SCHEDULER_FIXTURE_DIR}/book.m4b" "${LUMEN_SCHEDULER_FIXTURE_DIR}/live.mp3"
    COMMAND sh "${LUMEN_SCHEDULER_FIXTURE_SCRIPT}" "${LUMEN_SCHEDULER_FIXTURE_DIR}"
    DEPENDS "${LUMEN_SCHEDULER_FIXTURE_SCRIPT}"
    COMMENT "Generating the scheduler test media"
    VERBATIM)
add_custom_target(lumen_scheduler_fixtures DEPENDS "${LUMEN_SCHEDULER_FIXTURE_DIR}/book.m4b"
    "${LUMEN_SCHEDULER_FIXTURE_DIR}/live.mp3")

add_executable(lumen_scheduler_tests
    "${CMAKE_CURRENT_LIST_DIR}/book_chapters_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/event_form_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/recording_edges_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/next_start_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/scheduled_events_test.cpp"
)
add_dependencies(lumen_scheduler_tests lumen_scheduler_fixtures)
target_compile_definitions(lumen_scheduler_tests PRIVATE
    LUMEN_SCHEDULER_FIXTURE_DIR="${LUMEN_SCHEDULER_FIXTURE_DIR}"
)
target_link_libraries(lumen_scheduler_tests PRIVATE lumen_test_support)
gtest_discover_tests(lumen_scheduler_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
