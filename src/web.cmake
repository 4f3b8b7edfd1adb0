# Web access: the HTTP client on libcurl, station directory search, podcast feeds, OPML and
# podcast search. The scanners (*_scan.cpp, utf8_text.cpp) use the standard library only, so
# the fuzz targets can build them alone.
target_sources(lumen_core PRIVATE
    "${CMAKE_CURRENT_LIST_DIR}/net/cancel_scope.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/net/checksums.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/net/http_client.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/net/release_json.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/radio/directory_task.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/radio/radio_search.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/net/url_encoding.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/net/utf8_text.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/net/web_config.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/radio/station_scan.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/radio/station_search.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/database_subscriptions.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/download_queue.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/download_progress.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/episode_files.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/episode_lines.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/feed_credentials.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/feed_reader.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/feed_scan.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/opml.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/opml_scan.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/podcast_search.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/podcasts/podcast_search_scan.cpp"
)
target_link_libraries(lumen_core PRIVATE CURL::libcurl)
