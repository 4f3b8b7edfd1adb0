#!/bin/sh
# Installs every Debian package that building, testing, packaging (file and dpkg-dev, for
# CPack) and running Lumenplayer need (mpv, the player itself, only for the video benchmark's
# side-by-side figures).
# Safe to run again: apt-get skips what is already installed.
set -eu

PACKAGES="
build-essential cmake pkg-config git ccache
qt6-base-dev qt6-base-dev-tools libgl-dev
libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
libsdl2-dev libcurl4-openssl-dev libsqlite3-dev
libsoundtouch-dev libsonic-dev libkissfft-dev librubberband-dev libfluidsynth-dev
libmpv-dev libspeechd-dev libsamplerate0-dev libssl-dev libsecret-1-dev
libxcb1-dev libx11-dev
libgtest-dev libgmock-dev libbenchmark-dev
timgm6mb-soundfont libopenal-data
ffmpeg sox xvfb xauth at-spi2-core python3-pyatspi speech-dispatcher playerctl yt-dlp
orca python3-speechd xdotool metacity mpv
dbus dbus-x11 ca-certificates openssl
tar gzip xz-utils zip unzip file dpkg-dev
"

if [ "$(id -u)" -ne 0 ]; then
    SUDO=sudo
else
    SUDO=
fi

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    echo "install-deps: every package is already installed"
    exit 0
fi

# A fresh machine (or a slim container) may have no package lists yet.
if [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e '^lock$' -e '^partial$' -e '^auxfiles$')" ]; then
    $SUDO apt-get update
fi

echo "install-deps: installing$missing"
if ! DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing; then
    # Stale lists are the usual cause; refresh them once and retry.
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends $missing
fi
