# Fails when a source file includes a folder of its own layer or of a later one.
#   cmake -DSOURCE_DIR=<src> -P check_layers.cmake
#
# The layers, bottom first. A folder may include its own headers and those of any earlier
# layer; folders that share a layer never include each other.
set(LAYERS
    "base"
    "platform"
    "audio speech"
    "net"
    "store"
    "tempo effects playlist"
    "playback"
    "radio podcasts youtube video scheduler updater hotkeys"
    "shell"
    "ui"
    "app")

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "check_layers: SOURCE_DIR is not set")
endif()

set(rank 0)
foreach(layer IN LISTS LAYERS)
    string(REPLACE " " ";" folders "${layer}")
    foreach(folder IN LISTS folders)
        set(RANK_${folder} ${rank})
    endforeach()
    math(EXPR rank "${rank} + 1")
endforeach()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
set(faults "")
foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" folder "${source}")
    if(NOT source MATCHES "/")
        continue()  # top-level files (none today) belong to no layer
    endif()
    if(NOT DEFINED RANK_${folder})
        string(APPEND faults "\n  ${source}: folder '${folder}' is in no layer")
        continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
        if(NOT header MATCHES "/")
            continue()  # a header of the same folder, named without it
        endif()
        string(REGEX MATCH "^[^/]+" target "${header}")
        if(target STREQUAL folder)
            continue()
        endif()
        if(NOT DEFINED RANK_${target})
            string(APPEND faults "\n  ${source}: includes \"${header}\" from no layer")
        elseif(NOT RANK_${target} LESS RANK_${folder})
            string(APPEND faults "\n  ${source}: includes \"${header}\" (${target} is not below ${folder})")
        endif()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "Includes against the layer order:${faults}")
endif()
list(LENGTH sources count)
message(STATUS "check_layers: ${count} files follow the layer order")
