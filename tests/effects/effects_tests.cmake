# Effects tests: the parameter cycle and its spoken lines, the DSP stages, every effect type
# measured on test signals, and the chain on streams of the audio library (device 0, manual
# clock).
add_executable(lumen_effects_tests
    "${CMAKE_CURRENT_LIST_DIR}/convolution_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/dsp_stages_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/effect_chain_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/../playback/effect_parameters_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/fx_types_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/preset_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/spatial_test.cpp"
)
target_link_libraries(lumen_effects_tests PRIVATE lumen_test_support)
gtest_discover_tests(lumen_effects_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")

# The effects benchmark (bench/effects_bench.cpp), built only when asked for by name.
find_package(benchmark QUIET)
if(benchmark_FOUND)
    add_executable(lumen_effects_bench EXCLUDE_FROM_ALL "${PROJECT_SOURCE_DIR}/bench/effects_bench.cpp")
    target_link_libraries(lumen_effects_bench PRIVATE lumen_core kissfft::kissfft-float
        benchmark::benchmark_main)
endif()
