# Local database tests: real SQLite files in temporary folders.
add_executable(lumen_database_tests
    "${CMAKE_CURRENT_LIST_DIR}/database_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/database_operations_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/database_golden_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/song_history_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/../radio/favorites_test.cpp"
)
target_link_libraries(lumen_database_tests PRIVATE lumen_test_support SQLite::SQLite3)
# Dumps of databases made by fixed operations, compared with the kept ones.
target_compile_definitions(lumen_database_tests PRIVATE
    LUMEN_FIXTURE_DIR="${CMAKE_CURRENT_LIST_DIR}/../fixtures")
gtest_discover_tests(lumen_database_tests DISCOVERY_TIMEOUT 60)
