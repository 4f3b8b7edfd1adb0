# YouTube against a stand-in yt-dlp (a shell script each test writes, printing recorded JSON
# lines, hanging or writing garbage) and a Data API server of the test's own on 127.0.0.1.
add_executable(lumen_youtube_tests
    "${CMAKE_CURRENT_LIST_DIR}/command_text_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/search_results_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/ytdlp_runner_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/ytdlp_update_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/youtube_search_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/youtube_playback_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/../net/test_http_server.cpp"
)
# The cached file with chapter marks is the scheduler tests' audiobook.
add_dependencies(lumen_youtube_tests lumen_web_certs lumen_scheduler_fixtures)
target_compile_definitions(lumen_youtube_tests PRIVATE
    LUMEN_TEST_CERT_DIR="${LUMEN_WEB_CERT_DIR}"
    LUMEN_WEB_FIXTURE_DIR="${CMAKE_CURRENT_LIST_DIR}/../fixtures/web"
    LUMEN_SCHEDULER_FIXTURE_DIR="${CMAKE_CURRENT_BINARY_DIR}/scheduler-fixtures")
target_link_libraries(lumen_youtube_tests PRIVATE lumen_test_support OpenSSL::SSL)
gtest_discover_tests(lumen_youtube_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
