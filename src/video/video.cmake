# The video engine over libmpv. libmpv is loaded at run time (dlopen), so only its client
# header is needed to build.
find_path(MPV_INCLUDE_DIR mpv/client.h REQUIRED)
target_sources(lumen_core PRIVATE
    "${CMAKE_CURRENT_LIST_DIR}/mpv_library.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/video_engine.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/video_open.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/video_screen.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/video_tracks.cpp"
)
target_include_directories(lumen_core PUBLIC "${MPV_INCLUDE_DIR}")
target_link_libraries(lumen_core PUBLIC ${CMAKE_DL_LIBS})
