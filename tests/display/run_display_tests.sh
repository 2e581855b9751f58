#!/usr/bin/env bash
# Runs tests of the real-display suite (display_test.py) against a built program:
#   run_display_tests.sh WENDLE WENDLE_CLI TEST...
# Each run has a scratch home with the demo database, an X server of its own (Xvfb) with a
# window manager, and a session bus with the accessibility bus on it, through which the tests
# read the windows.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ "${1:-}" = --in-session ]; then
  shift
  # A window manager, as on a desktop: it gives the keyboard to new windows and back to the
  # window under a dialog that closes.
  # On a busy machine Openbox now and then fails to open a display that answers a moment
  # later; it gets a few tries.
  openbox --sm-disable >"$WENDLE_SCRATCH/openbox.log" 2>&1 &
  wm=$!
  wm_tries=1
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  # Both must be there before the program starts: it looks for the accessibility bus then.
  deadline=$((SECONDS + 60))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    [ "$SECONDS" -lt "$deadline" ] || { cat "$WENDLE_SCRATCH/openbox.log" >&2; exit 1; }
    if ! kill -0 "$wm" 2>/dev/null; then
      [ "$wm_tries" -lt 5 ] || { cat "$WENDLE_SCRATCH/openbox.log" >&2; exit 1; }
      echo "openbox stopped (try $wm_tries): $(tail -n 1 "$WENDLE_SCRATCH/openbox.log")" >&2
      sleep 0.5
      openbox --sm-disable >>"$WENDLE_SCRATCH/openbox.log" 2>&1 &
      wm=$!
      wm_tries=$((wm_tries + 1))
    fi
    sleep 0.1
  done
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "no accessibility bus" >&2; exit 1; }
    sleep 0.1
  done
  cd "$here"
  # Nothing is written into the source tree.
  PYTHONDONTWRITEBYTECODE=1 exec /usr/bin/python3 -m unittest -v "$@"
fi
[ $# -ge 3 ] || { echo "usage: $0 WENDLE WENDLE_CLI TEST..." >&2; exit 2; }
export WENDLE="$(realpath "$1")" WENDLE_CLI="$(realpath "$2")"
shift 2
scratch="$(mktemp -d)"
export WENDLE_SCRATCH="$scratch"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" XDG_DATA_HOME="$scratch/.local/share"
export XDG_RUNTIME_DIR="$scratch/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WENDLE_DB_PASSWORD
"$WENDLE_CLI" create --sample >/dev/null
# While the program holds its database, wendle-cli answers the tests from a copy.
export WENDLE_REFERENCE_DB="$scratch/reference.db"
cp "$XDG_DATA_HOME/Wendle/full.db" "$WENDLE_REFERENCE_DB"
# An X server of its own on a free display: Xvfb picks the number and writes it to fd 3.
# Other X servers on the machine may come and go; a server that does not answer is replaced.
start_x() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" \
    2>"$scratch/xvfb.log" &
  xvfb=$!
  local deadline=$((SECONDS + 30))
  until [ -s "$scratch/display" ]; do
    kill -0 "$xvfb" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
  export DISPLAY=":$(head -n 1 "$scratch/display")"
  until xprop -root >/dev/null 2>&1; do
    kill -0 "$xvfb" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
xvfb=
trap '{ kill "$xvfb"; wait "$xvfb"; } 2>/dev/null || true; rm -rf "$scratch"' EXIT
for try in 1 2 3; do
  : >"$scratch/display"
  start_x && break
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  [ "$try" -lt 3 ] || { cat "$scratch/xvfb.log" >&2; exit 1; }
done
# The buses' start-up chatter is left out.
dbus-run-session -- "$here/run_display_tests.sh" --in-session "$@" \
  2> >(grep -v -e '^dbus-daemon\[' -e 'SpiRegistry daemon' >&2)
