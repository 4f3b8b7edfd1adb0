# Decoding sources (file decoder through FFmpeg, tags, codec module report).
target_sources(lumen_audio PRIVATE
    "${CMAKE_CURRENT_LIST_DIR}/ffmpeg_decoder.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/file_source.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/flac_metadata_filter.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/format_modules.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/mp3_info.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/rate_limit.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/tag_reader.cpp"
)
target_link_libraries(lumen_audio PRIVATE PkgConfig::FFMPEG ${CMAKE_DL_LIBS})
