#!/usr/bin/env bash
# Drives the real folvane-host on an X server with xdotool.
#   picker.sh HOST ARTEFACT_DIR SCENARIO
# Scenarios: shown-cancel, title-close, escape, window-title, ok-checked, scroll.
# Run it under xvfb-run -a -s "-screen 0 1920x1080x24"; it describes Computer
# and the registry in its own temporary folder and saves a screenshot of each
# state into ARTEFACT_DIR.
set -euo pipefail
HOST=${1:?host}
ART=${2:?artefact folder}
SCENARIO=${3:?scenario}

fail() { echo "e2e[$SCENARIO]: FAIL: $*" >&2; exit 1; }
note() { echo "e2e[$SCENARIO]: $*"; }

[ -n "${DISPLAY:-}" ] || fail "no DISPLAY; run under xvfb-run"
[ -x "$HOST" ] || fail "$HOST is not there"
mkdir -p "$ART"
rm -f "$ART/$SCENARIO"-*.png

TMP=$(mktemp -d /tmp/folvane-e2e-XXXXXX)
HOST_PID=
cleanup() {
  if [ -n "$HOST_PID" ] && kill -0 "$HOST_PID" 2>/dev/null; then kill "$HOST_PID" 2>/dev/null || true; fi
  rm -rf "$TMP"
}
trap cleanup EXIT

# A private home and runtime folder, one folder on Computer, an empty registry.
export HOME=$TMP/home XDG_CONFIG_HOME=$TMP/home/.config XDG_DATA_HOME=$TMP/home/.local/share
export XDG_CACHE_HOME=$TMP/home/.cache XDG_RUNTIME_DIR=$TMP/runtime
mkdir -p "$HOME/Desktop" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$TMP/data/sub"
chmod 700 "$XDG_RUNTIME_DIR"
: > "$TMP/data/a.txt"
printf 'Data\t%s\n' "$TMP/data" > "$TMP/computer.txt"
if [ "$SCENARIO" = scroll ]; then
  # A root level far longer than the view: 60 more folders, then the Desktop.
  for i in $(seq -w 1 60); do
    mkdir -p "$TMP/many/f$i"
    printf 'Folder %s\t%s\n' "$i" "$TMP/many/f$i" >> "$TMP/computer.txt"
  done
fi
: > "$TMP/registry.ini"
export ZT_SHELL_COMPUTER=$TMP/computer.txt ZT_REGISTRY=$TMP/registry.ini
export LC_ALL=${LC_ALL:-C.UTF-8} QT_QPA_PLATFORM=xcb
# Widgets need no OpenGL; Mesa, once unloaded, leaves leaks no sanitizer can name.
export QT_XCB_GL_INTEGRATION=none
unset SESSION_MANAGER

shot() { # state name
  import -window root "$ART/$SCENARIO-$1.png" 2>/dev/null || xwd -root -silent | convert xwd:- "$ART/$SCENARIO-$1.png"
  note "screenshot $ART/$SCENARIO-$1.png"
}

# The host's visible 500 x 512 window, waiting up to 20 s for it.
find_dialog() {
  local i w
  for i in $(seq 1 200); do
    for w in $(xdotool search --onlyvisible --pid "$HOST_PID" 2>/dev/null || true); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      if [ "$WIDTH" = 500 ] && [ "$HEIGHT" = 512 ]; then echo "$w"; return 0; fi
    done
    kill -0 "$HOST_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Waits up to 15 s for the host to end and sets HOST_STATUS. Runs in this
# shell (not in a $(...) subshell), which alone can reap the host.
HOST_STATUS=
wait_host() {
  local i state
  for i in $(seq 1 150); do
    state=$(sed 's/.*) //' "/proc/$HOST_PID/stat" 2>/dev/null | cut -d' ' -f1 || true)
    if [ -z "$state" ] || [ "${state#Z}" != "$state" ]; then
      HOST_STATUS=0
      wait "$HOST_PID" || HOST_STATUS=$?
      HOST_PID=
      return 0
    fi
    sleep 0.1
  done
  return 1
}

click() { # window x y (window coordinates)
  xdotool mousemove --window "$1" "$2" "$3"
  sleep 0.2
  xdotool click 1
}

HOST_ARGS=()
TITLE=$'Pick \xc3\xa9 here'
[ "$SCENARIO" != window-title ] || HOST_ARGS=(--title "$TITLE" --window-mode)
"$HOST" "${HOST_ARGS[@]}" >"$TMP/out" 2>"$TMP/err" &
HOST_PID=$!
WID=$(find_dialog) || { cat "$TMP/err" >&2; fail "the picker did not appear"; }
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$WID")"
shot shown
[ "$X,$Y" = "710,284" ] || fail "the dialog is at $X,$Y, not centred at 710,284"
note "dialog $WIDTH x $HEIGHT at $X,$Y"

expect_cancelled() {
  wait_host || fail "the host did not end"
  [ "$HOST_STATUS" = 1 ] || { cat "$TMP/err" >&2; fail "exit status $HOST_STATUS, expected 1 (cancelled)"; }
  [ ! -s "$TMP/out" ] || fail "a cancelled picker printed: $(cat "$TMP/out")"
}

case "$SCENARIO" in
  shown-cancel)
    click "$WID" 365 491 # Cancel, 70 x 26 at (330, 478)
    expect_cancelled
    ;;
  title-close)
    click "$WID" 485 15 # the title bar's close button, 30 x 30 at (470, 0)
    expect_cancelled
    ;;
  escape)
    xdotool windowfocus --sync "$WID" || true
    xdotool key Escape
    sleep 1
    kill -0 "$HOST_PID" 2>/dev/null || fail "Escape closed the picker"
    find_dialog >/dev/null || fail "the dialog went away after Escape"
    shot after-escape
    click "$WID" 365 491
    expect_cancelled
    ;;
  window-title)
    # In window mode the window carries the host's title.
    name=$(xdotool getwindowname "$WID")
    [ "$name" = "$TITLE" ] || fail "window title '$name', expected '$TITLE'"
    click "$WID" 485 15
    expect_cancelled
    ;;
  ok-checked)
    click "$WID" 70 63 # the check box of row 1 (Data): row at (1, 52), box at (63, 5)
    sleep 0.3
    shot checked
    click "$WID" 450 491 # OK, 70 x 26 at (415, 478)
    wait_host || fail "the host did not end"
    [ "$HOST_STATUS" = 0 ] || { cat "$TMP/err" >&2; fail "exit status $HOST_STATUS, expected 0 (accepted)"; }
    [ "$(cat "$TMP/out")" = "$TMP/data" ] || fail "printed '$(cat "$TMP/out")', expected $TMP/data"
    ;;
  scroll)
    # What the view shows, as a checksum of its pixels.
    view_sum() {
      import -window root -crop 485x440+711+314 +repage rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
    }
    before=$(view_sum)
    xdotool mousemove --window "$WID" 250 200
    sleep 0.2
    xdotool click --repeat 5 --delay 50 5 # wheel down
    sleep 0.5
    shot wheel
    after_wheel=$(view_sum)
    [ "$before" != "$after_wheel" ] || fail "the wheel did not scroll the rows"
    # Drag the thumb (10 px wide at x 488; after the wheel it spans about y 80..220) to the very bottom.
    xdotool mousemove --window "$WID" 493 150
    sleep 0.2
    xdotool mousedown 1
    for y in 100 200 300 400 470 500; do
      xdotool mousemove --window "$WID" 493 "$y"
      sleep 0.1
    done
    xdotool mouseup 1
    sleep 0.5
    shot thumb-bottom
    [ "$after_wheel" != "$(view_sum)" ] || fail "dragging the thumb did not scroll the rows"
    # The last row (the Desktop) now stands at the bottom of the view (rows 22 px, view 30..470).
    click "$WID" 70 459
    sleep 0.3
    shot last-checked
    click "$WID" 450 491
    wait_host || fail "the host did not end"
    [ "$HOST_STATUS" = 0 ] || { cat "$TMP/err" >&2; fail "exit status $HOST_STATUS, expected 0 (accepted)"; }
    [ "$(cat "$TMP/out")" = "$HOME/Desktop" ] || fail "printed '$(cat "$TMP/out")', expected $HOME/Desktop"
    ;;
  *) fail "unknown scenario" ;;
esac
note "passed"
