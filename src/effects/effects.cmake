# Effects: the chain and its stages (one file per effect, listed in chain order in
# stage_list.cpp), the program's own DSP and the built-in effect types.
target_sources(lumen_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/basic_fx.cpp
    ${CMAKE_CURRENT_LIST_DIR}/center_cancel_stage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/compressor_stage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convolution_stage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convolver.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp_stages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/echo_stage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/binaural.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effect_chain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effect_errors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effect_stage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effect_switches.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effect_values.cpp
    ${CMAKE_CURRENT_LIST_DIR}/equalizer_stage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fft.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hrtf_data.cpp
    ${CMAKE_CURRENT_LIST_DIR}/impulse_response.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reverb_fx.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reverb_stage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spatial_renderer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/spatial_stage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stage_list.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stereo_width_stage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/volume_stage.cpp
)
