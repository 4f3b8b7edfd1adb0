# The local database (SQLite): connection, schema and every statement of the program.
target_sources(lumen_core PRIVATE
    "${CMAKE_CURRENT_LIST_DIR}/database.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/database_bookmarks.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/database_history.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/database_podcasts.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/database_positions.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/database_radio.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/database_schedule.cpp"
)
target_link_libraries(lumen_core PRIVATE SQLite::SQLite3)
