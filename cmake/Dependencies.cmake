# Libraries found here are the ones the code links today; the rest of the stack
# (FFmpeg, SDL2, ...) joins as the subsystems that use it land.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets DBus Test)
find_package(SDL2 REQUIRED CONFIG)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample)
pkg_check_modules(SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(SPEECHD REQUIRED IMPORTED_TARGET speech-dispatcher)
# Time-stretch kits: libsonic (no .pc file), KISS FFT, Rubber Band.
find_package(kissfft CONFIG REQUIRED COMPONENTS SHARED float)
pkg_check_modules(RUBBERBAND REQUIRED IMPORTED_TARGET rubberband)
find_path(SONIC_INCLUDE_DIR sonic.h REQUIRED)
find_library(SONIC_LIBRARY sonic REQUIRED)
if(NOT TARGET sonic)
    add_library(sonic UNKNOWN IMPORTED)
    set_target_properties(sonic PROPERTIES
        IMPORTED_LOCATION "${SONIC_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${SONIC_INCLUDE_DIR}")
endif()
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
