#!/bin/bash
# Installs what is needed, builds the player (Release) and starts it on the demo media.
# Without a display or a sound device (a server, CI) it says so and runs all the same: drawing
# on Qt's offscreen platform, playing silently in real time, announcements echoed to the
# terminal.
#   scripts/run.sh [more files or folders to open]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir=build/release
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DLUMEN_BUILD_TESTS=OFF
cmake --build "$build_dir" -j2

args=(--echo-speech)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display found; the window is drawn offscreen (QT_QPA_PLATFORM=offscreen)."
    export QT_QPA_PLATFORM=offscreen
fi
if [ -z "${SDL_AUDIODRIVER:-}" ] && ! ls /dev/snd/pcm* >/dev/null 2>&1 \
    && [ -z "${PULSE_SERVER:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ] \
    && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pipewire-0" ]; then
    echo "run: no sound device found; playing silently in real time (SDL_AUDIODRIVER=dummy)."
    export SDL_AUDIODRIVER=dummy
fi

demo="$build_dir/demo/lumen-demo.flac"
if [ $# -eq 0 ] && [ -f "$demo" ]; then
    set -- "$demo"
fi
echo "run: starting $build_dir/src/lumenplayer $*  (Ctrl+C ends it)"
exec "$build_dir/src/lumenplayer" "${args[@]}" "$@"
