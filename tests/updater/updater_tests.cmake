# The updater: the release scan and its decision table, checksums, the update script run on a
# stand-in program folder, and the whole check, download, verification and install against a
# release server of the test's own on 127.0.0.1 (https, with the web tests' certificate).
add_executable(lumen_updater_tests
    "${CMAKE_CURRENT_LIST_DIR}/release_scan_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/checksums_script_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/updater_flow_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/../net/test_http_server.cpp"
)
add_dependencies(lumen_updater_tests lumen_web_certs)
target_compile_definitions(lumen_updater_tests PRIVATE
    LUMEN_TEST_CERT_DIR="${LUMEN_WEB_CERT_DIR}"
    LUMEN_WEB_FIXTURE_DIR="${CMAKE_CURRENT_LIST_DIR}/../fixtures/web")
target_link_libraries(lumen_updater_tests PRIVATE lumen_test_support OpenSSL::SSL)
gtest_discover_tests(lumen_updater_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 240)
