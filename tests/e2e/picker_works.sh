#!/usr/bin/env bash
# Drives the real folvane-host through the picker's work with xdotool:
# expanding folders, checking rows, the background load of a large folder,
# hidden items and single selection.
#   picker_works.sh HOST ARTEFACT_DIR SCENARIO
# Scenarios: check-ok, large-folder, hidden, single.
# Run it under xvfb-run -a -s "-screen 0 1920x1080x24" (the dialog then lands
# at 710,284). Computer is one folder of a private temporary tree; a
# screenshot of each state goes to ARTEFACT_DIR.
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

TMP=$(mktemp -d /tmp/folvane-e2e-works-XXXXXX)
HOST_PID=
cleanup() {
  if [ -n "$HOST_PID" ] && kill -0 "$HOST_PID" 2>/dev/null; then kill "$HOST_PID" 2>/dev/null || true; fi
  rm -rf "$TMP"
}
trap cleanup EXIT

export HOME=$TMP/home XDG_CONFIG_HOME=$TMP/home/.config XDG_DATA_HOME=$TMP/home/.local/share
export XDG_CACHE_HOME=$TMP/home/.cache XDG_RUNTIME_DIR=$TMP/runtime
mkdir -p "$HOME/Desktop" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$TMP/data"
chmod 700 "$XDG_RUNTIME_DIR"
printf 'Data\t%s\n' "$TMP/data" > "$TMP/computer.txt"
: > "$TMP/registry.ini"
export ZT_SHELL_COMPUTER=$TMP/computer.txt ZT_REGISTRY=$TMP/registry.ini
export LC_ALL=${LC_ALL:-C.UTF-8} QT_QPA_PLATFORM=xcb
# The picker paints with the raster engine; Xvfb's GLX would only load Mesa, which keeps memory at exit.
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

# Waits up to 30 s for the host to end; prints its exit status.
wait_host() {
  local i
  for i in $(seq 1 300); do
    if ! kill -0 "$HOST_PID" 2>/dev/null; then
      local status=0
      wait "$HOST_PID" || status=$?
      HOST_PID=
      echo "$status"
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

# Tree rows: row r starts at y = 30 + 22 r; at depth d the expander is at
# x = 1 + 23 + 21 d (11 wide) and the check box 19 further (13 wide).
row_y() { echo $((30 + 22 * $1 + 11)); }
expander_x() { echo $((1 + 23 + 21 * $1 + 5)); }
checkbox_x() { echo $((1 + 23 + 21 * $1 + 19 + 6)); }
expand() { click "$WID" "$(expander_x "$2")" "$(row_y "$1")"; } # row depth
check() { click "$WID" "$(checkbox_x "$2")" "$(row_y "$1")"; }  # row depth
OK_X=450 OK_Y=491 # OK, 70 x 26 at (415, 478)

expect_printed() { # the exact lines the host must print, after OK
  local status
  status=$(wait_host) || fail "the host did not end"
  [ "$status" = 0 ] || { cat "$TMP/err" >&2; fail "exit status $status, expected 0 (accepted)"; }
  local want
  want=$(printf '%s\n' "$@")
  [ "$(cat "$TMP/out")" = "$want" ] || fail "printed '$(cat "$TMP/out")', expected '$want'"
}

ARGS=()
case "$SCENARIO" in
  check-ok)
    mkdir -p "$TMP/data/f1" "$TMP/data/f2"
    : > "$TMP/data/f1/in.txt"
    : > "$TMP/data/f2/x.txt"; : > "$TMP/data/f2/y.txt"; : > "$TMP/data/f2/z.txt"
    ;;
  large-folder)
    # 5,000 sub-folders, each with a file, so that every one needs its own listing.
    mkdir -p "$TMP/data/big"
    (cd "$TMP/data/big" && seq -f 'sub%05g' 1 5000 | xargs mkdir && seq -f 'sub%05g/a.txt' 1 5000 | xargs touch)
    ;;
  hidden)
    mkdir -p "$TMP/data/.secret"
    : > "$TMP/data/.secret/s.txt"; : > "$TMP/data/v.txt"
    ;;
  single)
    : > "$TMP/data/a.txt"; : > "$TMP/data/b.txt"
    ARGS=(--single)
    ;;
  *) fail "unknown scenario" ;;
esac

"$HOST" "${ARGS[@]}" >"$TMP/out" 2>"$TMP/err" &
HOST_PID=$!
WID=$(find_window 500 512) || { cat "$TMP/err" >&2; fail "the picker did not appear"; }
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$WID")"
[ "$X,$Y" = "710,284" ] || fail "the dialog is at $X,$Y, not centred at 710,284"
shot shown

# Rows at first: 0 Computer, 1 Data, 2 Desktop.
case "$SCENARIO" in
  check-ok)
    expand 1 1 # Data: 1 Data, 2 f1, 3 f2, 4 Desktop
    expand 3 2 # f2: 4 x.txt, 5 y.txt, 6 z.txt, 7 Desktop
    shot expanded
    check 2 2 # f1
    check 4 3 # x.txt
    check 6 3 # z.txt
    shot checked
    click "$WID" $OK_X $OK_Y
    expect_printed "$TMP/data/f1" "$TMP/data/f2/x.txt" "$TMP/data/f2/z.txt"
    ;;
  large-folder)
    expand 1 1 # Data: 2 big
    # Expanding big starts the background load; the close button at once asks the
    # loading dialog to close, which must show the hint instead.
    xdotool mousemove --window "$WID" "$(expander_x 2)" "$(row_y 2)" click 1 \
      mousemove --window "$WID" 485 15 click 1
    HINT=$(find_window 422 182) || { cat "$TMP/err" >&2; fail "no hint dialog while the folder loads"; }
    kill -0 "$HOST_PID" 2>/dev/null || fail "the picker closed while loading"
    shot hint
    # The hint stays until closed, also after the load has ended behind it.
    sleep 1
    xdotool search --onlyvisible --pid "$HOST_PID" 2>/dev/null | grep -qx "$HINT" || fail "the hint went away by itself"
    click "$HINT" 367 149 # its OK, 70 x 26 at (332, 136)
    sleep 0.5
    xdotool search --onlyvisible --pid "$HOST_PID" 2>/dev/null | grep -qx "$HINT" && fail "the hint did not close"
    shot loaded
    # Loaded and answering: rows 3... are big's sub-folders; check the first one.
    check 3 3
    shot checked
    click "$WID" $OK_X $OK_Y
    expect_printed "$TMP/data/big/sub00001"
    ;;
  hidden)
    expand 1 1 # Data: 2 v.txt (.secret is hidden)
    click "$WID" 50 491 # "Show hidden items", at (43, 15) in the operation bar
    shot hidden-shown # 2 .secret, 3 v.txt
    check 2 2
    click "$WID" 50 491 # hidden again: .secret no longer counts
    check 2 2 # v.txt
    click "$WID" 50 491
    shot checked
    click "$WID" $OK_X $OK_Y
    expect_printed "$TMP/data/v.txt"
    ;;
  single)
    expand 1 1 # Data: 2 a.txt, 3 b.txt
    # No check boxes: the name starts 40 pixels after the expander.
    click "$WID" $((1 + 23 + 21 * 2 + 40 + 10)) "$(row_y 3)"
    shot selected
    click "$WID" $OK_X $OK_Y
    expect_printed "$TMP/data/b.txt"
    ;;
esac
note "passed"
