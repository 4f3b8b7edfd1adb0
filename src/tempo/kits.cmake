# The Speedy and Signalsmith engines and their kits: libsonic with our speech-aware speed
# profile (KISS FFT), and our stretch kit over Rubber Band.
target_sources(lumen_core PRIVATE
    "${CMAKE_CURRENT_LIST_DIR}/nonlinear_speedup.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/speedy_kit.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/speedy_kit_resampler.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/stretch_engine.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/stretch_kit.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/speedy_processor.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/signalsmith_processor.cpp"
)
target_link_libraries(lumen_core PRIVATE sonic kissfft::kissfft-float PkgConfig::RUBBERBAND)
