# The build commit is fixed at build time: a custom target regenerates build_info.cpp on every
# build, but only touches it when the commit changed, so nothing else rebuilds needlessly.
set(LUMEN_BUILD_INFO_CPP "${CMAKE_BINARY_DIR}/generated/build_info.cpp")
add_custom_target(lumen_build_info
    COMMAND "${CMAKE_COMMAND}"
            "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}"
            "-DOUTPUT=${LUMEN_BUILD_INFO_CPP}"
            "-DVERSION=${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}"
            -P "${CMAKE_SOURCE_DIR}/cmake/WriteBuildInfo.cmake"
    BYPRODUCTS "${LUMEN_BUILD_INFO_CPP}"
    COMMENT "Recording the build commit"
    VERBATIM)
