# The Podcasts dialog on the offscreen platform, with feeds, the directory and episode audio
# served by the test's own servers on 127.0.0.1.
add_executable(lumen_podcast_ui_tests
    "${CMAKE_CURRENT_LIST_DIR}/podcasts_dialog_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/../../net/test_http_server.cpp"
)
add_dependencies(lumen_podcast_ui_tests lumen_web_certs)
target_compile_definitions(lumen_podcast_ui_tests PRIVATE
    LUMEN_TEST_CERT_DIR="${LUMEN_WEB_CERT_DIR}"
    LUMEN_WEB_FIXTURE_DIR="${CMAKE_CURRENT_LIST_DIR}/../../fixtures/web")
target_link_libraries(lumen_podcast_ui_tests PRIVATE lumen_test_support lumen_ui Qt6::Test
    OpenSSL::SSL)
gtest_discover_tests(lumen_podcast_ui_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
