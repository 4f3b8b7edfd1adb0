# Internet streams against HTTP servers the tests start on 127.0.0.1, MIDI through FluidSynth
# with the system's General MIDI font, and the encoders. MP3 data for the servers is made at
# build time with the ffmpeg CLI; nothing binary is committed.
find_program(LUMEN_FFMPEG_EXECUTABLE ffmpeg REQUIRED)
set(LUMEN_NET_FIXTURE_DIR "${CMAKE_CURRENT_BINARY_DIR}/network-fixtures")
set(LUMEN_NET_FF "${LUMEN_FFMPEG_EXECUTABLE}" -nostdin -hide_banner -loglevel error -y)
add_custom_command(
    OUTPUT "${LUMEN_NET_FIXTURE_DIR}/file.mp3" "${LUMEN_NET_FIXTURE_DIR}/stream.mp3"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${LUMEN_NET_FIXTURE_DIR}"
    # A 3-second file with its LAME header (length and gapless trim).
    COMMAND ${LUMEN_NET_FF} -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=3"
            -ac 2 -c:a libmp3lame -b:a 128k "${LUMEN_NET_FIXTURE_DIR}/file.mp3"
    # Bare CBR frames that a server can loop without end.
    COMMAND ${LUMEN_NET_FF} -f lavfi -i "sine=frequency=660:sample_rate=44100:duration=4"
            -ac 2 -c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0
            -f mp3 "${LUMEN_NET_FIXTURE_DIR}/stream.mp3"
    COMMENT "Generating network stream fixtures"
    VERBATIM)
# Tagged files for reading a container's own tags by URL: a small ID3v2 tag (it arrives whole
# with the stream's first bytes), one made large by a cover of over a megabyte (it does not),
# and Vorbis comments.
set(LUMEN_NET_TONE -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2")
add_custom_command(
    OUTPUT "${LUMEN_NET_FIXTURE_DIR}/tagged.mp3" "${LUMEN_NET_FIXTURE_DIR}/art.mp3"
           "${LUMEN_NET_FIXTURE_DIR}/tagged.ogg"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${LUMEN_NET_FIXTURE_DIR}"
    COMMAND ${LUMEN_NET_FF} ${LUMEN_NET_TONE} -c:a libmp3lame -id3v2_version 3
            -metadata "title=Über den Wolken" -metadata "artist=Tag Artist"
            -metadata "album=Web Album" -metadata track=3 "${LUMEN_NET_FIXTURE_DIR}/tagged.mp3"
    COMMAND ${LUMEN_NET_FF} -f lavfi
            -i "nullsrc=s=1100x1100:d=0.04,geq=lum='random(1)*255':cb=128:cr=128,format=gray"
            -frames:v 1 "${LUMEN_NET_FIXTURE_DIR}/cover.png"
    COMMAND ${LUMEN_NET_FF} ${LUMEN_NET_TONE} -i "${LUMEN_NET_FIXTURE_DIR}/cover.png"
            -map 0:a -map 1:v -c:a libmp3lame -c:v copy -disposition:v attached_pic
            -id3v2_version 3 -metadata "title=Cover Song" -metadata "artist=Big Tag Band"
            -metadata "album=Heavy Art" -metadata track=7 "${LUMEN_NET_FIXTURE_DIR}/art.mp3"
    COMMAND ${LUMEN_NET_FF} ${LUMEN_NET_TONE} -c:a libvorbis -metadata "title=Ogg Über"
            -metadata "artist=Vorbis Artist" -metadata "album=Web Album" -metadata track=4
            "${LUMEN_NET_FIXTURE_DIR}/tagged.ogg"
    COMMENT "Generating tagged network fixtures"
    VERBATIM)
add_custom_target(lumen_audio_network_fixtures
    DEPENDS "${LUMEN_NET_FIXTURE_DIR}/file.mp3" "${LUMEN_NET_FIXTURE_DIR}/stream.mp3"
            "${LUMEN_NET_FIXTURE_DIR}/tagged.mp3" "${LUMEN_NET_FIXTURE_DIR}/art.mp3"
            "${LUMEN_NET_FIXTURE_DIR}/tagged.ogg")

add_executable(lumen_audio_network_tests
    "${CMAKE_CURRENT_LIST_DIR}/url_stream_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/url_tags_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/midi_stream_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/encoder_record_test.cpp"
    "${CMAKE_CURRENT_LIST_DIR}/../net/test_http_server.cpp"
)
add_dependencies(lumen_audio_network_tests lumen_audio_network_fixtures)
# The shared test server; only its plain-HTTP side is used here, so no certificate is needed.
target_compile_definitions(lumen_audio_network_tests PRIVATE
    LUMEN_NET_FIXTURE_DIR="${LUMEN_NET_FIXTURE_DIR}"
    LUMEN_TEST_CERT_DIR="${CMAKE_CURRENT_BINARY_DIR}/no-certs")
target_link_libraries(lumen_audio_network_tests PRIVATE lumen_test_support lumen_audio
    OpenSSL::SSL)
gtest_discover_tests(lumen_audio_network_tests DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
