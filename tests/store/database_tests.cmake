# Local database tests: real SQLite files in temporary folders.
add_executable(lumen_database_tests
    "${CMAKE_CURRENT_LIST_DIR}/database_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/database_operations_test.cpp"
)
target_link_libraries(lumen_database_tests PRIVATE lumen_test_support SQLite::SQLite3)
gtest_discover_tests(lumen_database_tests DISCOVERY_TIMEOUT 60)
