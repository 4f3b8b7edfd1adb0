# Time-stretch engines and their kits.
add_executable(lumen_tempo_kit_tests
    "${CMAKE_CURRENT_LIST_DIR}/tempo_test_signals.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/engine_arithmetic_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/speedy_kit_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/stretch_kit_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/processor_playback_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/engine_accuracy_test.cpp"
)
target_include_directories(lumen_tempo_kit_tests PRIVATE "${CMAKE_CURRENT_LIST_DIR}/..")
target_link_libraries(lumen_tempo_kit_tests PRIVATE lumen_test_support)
gtest_discover_tests(lumen_tempo_kit_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
