# Effects: the parameter table and cycle, the DSP chain and the built-in effect types.
target_sources(lumen_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/basic_fx.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dsp_stages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effect_chain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effect_values.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fft.cpp
    ${CMAKE_CURRENT_LIST_DIR}/reverb_fx.cpp
)
