# Scheduled playback and recording (Qt-free).
target_sources(lumen_core PRIVATE
    "${CMAKE_CURRENT_LIST_DIR}/event_form.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/next_start.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/schedule_list.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/scheduled_events.cpp"
)
