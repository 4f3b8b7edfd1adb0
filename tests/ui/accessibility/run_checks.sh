#!/bin/bash
# Runs check_dialogs.py on a private X display (Xvfb) inside a private D-Bus session, where the
# accessibility bus is started on demand. Exit 77 (skipped) only when no X server can start.
#   run_checks.sh LUMEN_DIALOG_HOST [--faulty]
set -u
here=$(cd "$(dirname "$0")" && pwd)
host=$1
shift

command -v Xvfb >/dev/null || { echo "Xvfb is not installed: skipped"; exit 77; }
command -v dbus-run-session >/dev/null || { echo "dbus-run-session is missing"; exit 1; }
/usr/bin/python3 -c 'import pyatspi' || { echo "python3-pyatspi is missing"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/lumen-a11y-XXXXXX")
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# -displayfd picks a free display and writes its number once the server is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 600); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "Xvfb could not start: skipped"
    cat "$work/xvfb.log"
    exit 77
fi

export DISPLAY=":$(cat "$work/display")"
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" HOME="$work"
unset QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS
# The bus daemons' own chatter is left out.
set -o pipefail
dbus-run-session -- /usr/bin/python3 "$here/check_dialogs.py" "$host" "$@" 2> >(
    grep -v -e 'dbus-daemon\[' -e 'dbind-WARNING' -e '^$' -e 'SpiRegistry daemon' >&2) |
    sed '/SpiRegistry daemon/d'

