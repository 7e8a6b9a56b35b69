# Sourced by the end-to-end scripts: arguments, a private environment, and the
# xdotool helpers that drive the real folvane-host.
#   <script> HOST ARTEFACT_DIR SCENARIO
# Run under xvfb-run -a -s "-screen 0 1920x1080x24" (the dialog lands at 710,284).
# Computer is described in $TMP/computer.txt ("Data" = $TMP/data), the
# registry is empty; a screenshot of each state goes to ARTEFACT_DIR.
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
mkdir -p "$HOME/Desktop" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$TMP/data"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'Data\t%s\n' "$TMP/data" > "$TMP/computer.txt"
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

# A visible window of the host with the given size, waiting up to 20 s.
find_window() { # width height
  local i w
  for i in $(seq 1 200); do
    for w in $(xdotool search --onlyvisible --pid "$HOST_PID" 2>/dev/null || true); do
      eval "$(xdotool getwindowgeometry --shell "$w")"
      if [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]; then echo "$w"; return 0; fi
    done
    kill -0 "$HOST_PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Starts the host with the given options and waits for its centred 500 x 512 dialog: sets WID.
start_host() {
  "$HOST" "$@" >"$TMP/out" 2>"$TMP/err" &
  HOST_PID=$!
  WID=$(find_window 500 512) || { cat "$TMP/err" >&2; fail "the picker did not appear"; }
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  shot shown
  [ "$X,$Y" = "710,284" ] || fail "the dialog is at $X,$Y, not centred at 710,284"
  note "dialog $WIDTH x $HEIGHT at $X,$Y"
}

# Waits up to 30 s for the host to end and sets HOST_STATUS. Runs in this
# shell (not in a $(...) subshell), which alone can reap the host.
HOST_STATUS=
wait_host() {
  local i state
  for i in $(seq 1 300); do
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
  sleep 0.4
}

OK_X=450 OK_Y=491         # OK, 70 x 26 at (415, 478)
CANCEL_X=365 CANCEL_Y=491 # Cancel, 70 x 26 at (330, 478)

expect_cancelled() {
  wait_host || fail "the host did not end"
  [ "$HOST_STATUS" = 1 ] || { cat "$TMP/err" >&2; fail "exit status $HOST_STATUS, expected 1 (cancelled)"; }
  [ ! -s "$TMP/out" ] || fail "a cancelled picker printed: $(cat "$TMP/out")"
}

expect_printed() { # the exact lines the host must print, after OK
  wait_host || fail "the host did not end"
  [ "$HOST_STATUS" = 0 ] || { cat "$TMP/err" >&2; fail "exit status $HOST_STATUS, expected 0 (accepted)"; }
  local want
  want=$(printf '%s\n' "$@")
  [ "$(cat "$TMP/out")" = "$want" ] || fail "printed '$(cat "$TMP/out")', expected '$want'"
}
