# Web access tests: the HTTP client against servers of the test's own on 127.0.0.1 (http, and
# https with a throwaway certificate made here with the openssl command), the directory and
# feed scanners on recorded answers, OPML, podcast search, and a mutation run over the
# scanners. The libFuzzer targets are built and run briefly when clang supports them.
set(LUMEN_WEB_CERT_DIR "${CMAKE_CURRENT_BINARY_DIR}/web-certs")
set(LUMEN_WEB_CERT_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/net/make-test-certs.sh")
add_custom_command(
    OUTPUT "${LUMEN_WEB_CERT_DIR}/server.pem" "${LUMEN_WEB_CERT_DIR}/server.key"
           "${LUMEN_WEB_CERT_DIR}/ca.pem"
    COMMAND sh "${LUMEN_WEB_CERT_SCRIPT}" "${LUMEN_WEB_CERT_DIR}"
    DEPENDS "${LUMEN_WEB_CERT_SCRIPT}"
    COMMENT "Making the web tests' certificates"
    VERBATIM)
add_custom_target(lumen_web_certs DEPENDS "${LUMEN_WEB_CERT_DIR}/server.pem")

add_executable(lumen_web_tests
    "${CMAKE_CURRENT_LIST_DIR}/net/test_http_server.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/net/http_client_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/net/checksums_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/net/utf8_text_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/net/scanner_mutation_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/net/stream_tls_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/radio/station_scan_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/radio/station_search_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/feed_scan_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/feed_reader_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/download_queue_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/feed_credentials_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/episode_lines_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/opml_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/podcast_search_test.cpp"
)
add_dependencies(lumen_web_tests lumen_web_certs)
target_compile_definitions(lumen_web_tests PRIVATE
    LUMEN_TEST_CERT_DIR="${LUMEN_WEB_CERT_DIR}"
    LUMEN_WEB_FIXTURE_DIR="${CMAKE_CURRENT_LIST_DIR}/fixtures/web")
target_include_directories(lumen_web_tests PRIVATE "${PROJECT_SOURCE_DIR}/fuzz")
target_link_libraries(lumen_web_tests PRIVATE lumen_test_support OpenSSL::SSL)
gtest_discover_tests(lumen_web_tests DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ENVIRONMENT "SDL_AUDIODRIVER=dummy")

include("${PROJECT_SOURCE_DIR}/fuzz/fuzz.cmake")

# The Internet Radio dialog against the same directory servers, on the offscreen platform.
add_executable(lumen_radio_dialog_tests
    "${CMAKE_CURRENT_LIST_DIR}/net/test_http_server.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/ui/radio/radio_dialog_test.cpp"
)
add_dependencies(lumen_radio_dialog_tests lumen_web_certs)
target_compile_definitions(lumen_radio_dialog_tests PRIVATE
    LUMEN_TEST_CERT_DIR="${LUMEN_WEB_CERT_DIR}"
    LUMEN_WEB_FIXTURE_DIR="${CMAKE_CURRENT_LIST_DIR}/fixtures/web")
target_link_libraries(lumen_radio_dialog_tests PRIVATE lumen_test_support lumen_ui Qt6::Test
    OpenSSL::SSL)
gtest_discover_tests(lumen_radio_dialog_tests DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
