# Sourced by the end-to-end scripts: arguments, a private X server and environment, and
# the xdotool helpers that drive the real folvane-host.
#   <script> HOST ARTEFACT_DIR SCENARIO
# Each script starts an Xvfb of its own (start_xvfb, -screen 0 1920x1080x24, so the dialog lands
# at 710,284), which picks a free display itself, so scripts run in parallel. Computer is
# described in $TMP/computer.txt ("Data" = $TMP/data), the registry is empty; a screenshot of
# each state goes to ARTEFACT_DIR. Waits poll for what can be seen (a window, changed pixels,
# the host's end) instead of sleeping.
HOST=${1:?host}
ART=${2:?artefact folder}
SCENARIO=${3:?scenario}

fail() { echo "e2e[$SCENARIO]: FAIL: $*" >&2; exit 1; }
note() { echo "e2e[$SCENARIO]: $*"; }

[ -x "$HOST" ] || fail "$HOST is not there"
mkdir -p "$ART"
rm -f "$ART/$SCENARIO"-*.png

TMP=$(mktemp -d /tmp/folvane-e2e-XXXXXX)
HOST_PID=
XVFB_PID=
cleanup() {
  if [ -n "$HOST_PID" ] && kill -0 "$HOST_PID" 2>/dev/null; then kill "$HOST_PID" 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  rm -rf "$TMP"
}
trap cleanup EXIT

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds; fails after SECONDS.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# The X server of this script alone (scripts/xvfb.sh), so no two scripts race for one.
# shellcheck source=../../scripts/xvfb.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb.sh"
start_xvfb() {
  start_private_xvfb "$TMP" || { cat "$TMP/xvfb.err" >&2; fail "Xvfb did not start"; }
  note "Xvfb on $DISPLAY"
}
command -v Xvfb >/dev/null || fail "no Xvfb (scripts/setup installs it)"
start_xvfb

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

# A checksum of a part of the screen, or of what a window shows ("gone" once it is not shown).
# Both grab the root window: "import -window" waits for ever on a window that has gone.
screen_sum() { # geometry, e.g. 485x440+711+314
  import -window root -crop "$1" +repage rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}
window_sum() { # window
  local geometry
  geometry=$(xwininfo -id "$1" 2>/dev/null | awk '
    /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width/ { w = $NF } /^ *Height/ { h = $NF } /Map State/ { state = $NF }
    END { if (state == "IsViewable") print w "x" h "+" x "+" y }')
  if [ -z "$geometry" ]; then echo gone; return; fi
  screen_sum "$geometry"
}

# wait_changed SECONDS BEFORE COMMAND...: until COMMAND prints other than BEFORE.
_e2e_differs() { local before=$1; shift; [ "$("$@")" != "$before" ]; }
wait_changed() {
  local seconds=$1
  shift
  wait_for "$seconds" _e2e_differs "$@"
}

# wait_still SECONDS QUIET COMMAND...: until COMMAND has printed the same for QUIET seconds
# (an animation has stopped, a repaint has ended).
wait_still() {
  local seconds=$1 quiet_ms last now since deadline
  quiet_ms=$(awk "BEGIN { print int($2 * 1000) }")
  shift 2
  deadline=$(($(date +%s%3N) + seconds * 1000))
  last=$("$@")
  since=$(date +%s%3N)
  while :; do
    sleep 0.1
    now=$("$@")
    if [ "$now" != "$last" ]; then
      last=$now
      since=$(date +%s%3N)
    elif [ $(($(date +%s%3N) - since)) -ge "$quiet_ms" ]; then
      return 0
    fi
    [ "$(date +%s%3N)" -lt "$deadline" ] || return 1
  done
}

# A visible window of the host with the given size, waiting up to 20 s.
_e2e_window_of_size() { # width height: prints the window; fails while there is none
  local w
  for w in $(xdotool search --onlyvisible --pid "$HOST_PID" 2>/dev/null || true); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    if [ "$WIDTH" = "$1" ] && [ "$HEIGHT" = "$2" ]; then echo "$w"; return 0; fi
  done
  return 1
}
_e2e_window_or_end() { _e2e_window_of_size "$@" || ! kill -0 "$HOST_PID" 2>/dev/null; }
find_window() { # width height
  wait_for 20 _e2e_window_or_end "$@" >/dev/null && _e2e_window_of_size "$@"
}

# Whether the host still shows the given window.
window_shown() { # window
  xdotool search --onlyvisible --pid "$HOST_PID" 2>/dev/null | grep -qx "$1"
}

_e2e_centred() { eval "$(xdotool getwindowgeometry --shell "$1")"; [ "$X,$Y" = "710,284" ]; }
# How start_host starts the host in the background (so that $! is the host); a script may
# define its own after sourcing this file, to give the host other standard streams.
launch_host() { "$HOST" "$@" >"$TMP/out" 2>"$TMP/err" & }
# Starts the host with the given options and waits for its centred 500 x 512 dialog, placed
# and painted: sets WID.
start_host() {
  launch_host "$@"
  HOST_PID=$!
  WID=$(find_window 500 512) || { cat "$TMP/err" >&2 || true; fail "the picker did not appear"; }
  wait_for 5 _e2e_centred "$WID" || true
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  [ "$X,$Y" = "710,284" ] || fail "the dialog is at $X,$Y, not centred at 710,284"
  wait_still 10 0.3 window_sum "$WID" || note "the dialog kept repainting"
  shot shown
  note "dialog $WIDTH x $HEIGHT at $X,$Y"
}

# Waits up to 30 s for the host to end and sets HOST_STATUS. Runs in this
# shell (not in a $(...) subshell), which alone can reap the host.
HOST_STATUS=
_e2e_host_ended() { # gone or a zombie
  local state
  state=$(sed 's/.*) //' "/proc/$HOST_PID/stat" 2>/dev/null | cut -d' ' -f1 || true)
  [ -z "$state" ] || [ "${state#Z}" != "$state" ]
}
wait_host() {
  wait_for 30 _e2e_host_ended || return 1
  HOST_STATUS=0
  wait "$HOST_PID" || HOST_STATUS=$?
  HOST_PID=
}

# Clicks at window coordinates and waits until the window shows the click's effect (or has
# gone): up to 5 s, since a click may also change nothing that can be seen.
click() { # window x y
  local before
  xdotool mousemove --window "$1" "$2" "$3"
  before=$(window_sum "$1")
  xdotool click 1
  wait_changed 5 "$before" window_sum "$1" || true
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
