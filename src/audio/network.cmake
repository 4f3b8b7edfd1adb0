# Internet streams (FFmpeg's network input), MIDI through FluidSynth, and the encoders.
target_sources(lumen_audio PRIVATE
    "${CMAKE_CURRENT_LIST_DIR}/encoder.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/encoder_ffmpeg.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/icy_headers.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/midi_file.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/midi_source.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/url_source.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/wav_writer.cpp"
)
target_link_libraries(lumen_audio PRIVATE PkgConfig::FLUIDSYNTH)
