# Engine tests: handles, devices, channels, mixer, tempo streams, DSP/FX and syncs. They run on
# device 0 with a manual clock, so every check on sound is deterministic; SDL uses its dummy
# driver where a test opens a real device.
add_executable(lumen_audio_engine_tests
    "${CMAKE_CURRENT_LIST_DIR}/engine_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/channel_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/tempo_stream_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/sound_quality_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/stretch_locator_test.cpp"
)
target_link_libraries(lumen_audio_engine_tests PRIVATE lumen_test_support lumen_audio
    PkgConfig::SOUNDTOUCH)
gtest_discover_tests(lumen_audio_engine_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
