# The Debian package: `cpack -G DEB` in a build folder makes lumenplayer_<version>_<arch>.deb,
# an installed copy under /usr (program in /usr/lib/lumenplayer, /usr/bin/lumenplayer, the
# desktop entry, icon, MIME types and manuals). Library dependencies come from
# dpkg-shlibdeps; the data and helpers found at run time are declared by hand.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "lumenplayer")
set(CPACK_PACKAGE_VENDOR "Lumenplayer developers")
set(CPACK_PACKAGE_CONTACT "Lumenplayer developers <lumenplayer@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "keyboard-driven media player for screen-reader users")
set(CPACK_PACKAGE_DESCRIPTION
    "Lumenplayer plays local audio and video, MIDI, playlists, internet radio, podcasts and
YouTube from the keyboard alone, and tells what it does through the running screen reader
(Orca, through speech-dispatcher). Tempo, pitch and rate with three engines, DSP effects,
recording, scheduled playback, bookmarks and remembered positions.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "lumenplayer")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found at run time rather than linked: the General MIDI SoundFont and the HRTF data of 3D audio;
# libmpv (loaded when a video or a YouTube stream plays), speech-dispatcher, yt-dlp and Orca
# itself are recommended.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "timgm6mb-soundfont | fluid-soundfont-gm, libopenal-data")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libmpv2, speech-dispatcher, orca, yt-dlp, ca-certificates")
include(CPack)
