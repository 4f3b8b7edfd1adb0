# Installs the built tree into a scratch prefix and checks that the desktop finds the player:
# the menu entry naming the program on PATH, its icon, and the program behind the bin/ link.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file share/applications/lumenplayer.desktop
             share/icons/hicolor/scalable/apps/lumenplayer.svg
             share/mime/packages/lumenplayer.xml
             bin/lumenplayer)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "missing after install: ${file}")
    endif()
endforeach()
file(READ "${PREFIX}/share/applications/lumenplayer.desktop" entry)
foreach(line "Exec=lumenplayer %F" "Icon=lumenplayer" "MimeType=audio/mpeg;")
    string(FIND "${entry}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the desktop entry lacks ${line}")
    endif()
endforeach()
find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
    execute_process(COMMAND "${VALIDATE}" "${PREFIX}/share/applications/lumenplayer.desktop"
                    RESULT_VARIABLE valid)
    if(NOT valid EQUAL 0)
        message(FATAL_ERROR "desktop-file-validate refused the entry")
    endif()
endif()
file(REMOVE_RECURSE "${PREFIX}")
