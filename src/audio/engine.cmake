# Engine sources (handles, channels, output devices, mixer, tempo, DSP/FX, syncs).
target_sources(lumen_audio PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/audio_library.cpp
    ${CMAKE_CURRENT_LIST_DIR}/channel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp_chain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/file_stream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fx_registry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/mixer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/output_device.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ring_resampler.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sinc_kernel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stream_producer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stream_resampler.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stretch_locator.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sync_dispatcher.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tempo_stream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/volume_fx.cpp
)
target_link_libraries(lumen_audio PRIVATE SDL2::SDL2 PkgConfig::SOUNDTOUCH)
