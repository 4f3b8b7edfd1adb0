# YouTube: the yt-dlp runner, the searches and the audio cache (Qt-free).
target_sources(lumen_core PRIVATE
    "${CMAKE_CURRENT_LIST_DIR}/audio_cache.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/child_process.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/command_text.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/search_results.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/youtube_search.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/ytdlp_runner.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/ytdlp_update.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/ytdlp_update_thread.cpp"
)
