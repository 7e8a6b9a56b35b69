#!/usr/bin/env bash
# Drives the real folvane-host on an X server with xdotool.
#   picker.sh HOST ARTEFACT_DIR SCENARIO
# Scenarios: shown-cancel, title-close, escape, window-title, ok-checked, scroll.
# See e2e_common.sh for the environment it runs in.
set -euo pipefail
. "$(dirname "$0")/e2e_common.sh"
: > "$TMP/data/a.txt"
mkdir -p "$TMP/data/sub"
if [ "$SCENARIO" = scroll ]; then
  # A root level far longer than the view: 60 more folders, then the Desktop.
  for i in $(seq -w 1 60); do
    mkdir -p "$TMP/many/f$i"
    printf 'Folder %s\t%s\n' "$i" "$TMP/many/f$i" >> "$TMP/computer.txt"
  done
fi

HOST_ARGS=()
TITLE=$'Pick \xc3\xa9 here'
[ "$SCENARIO" != window-title ] || HOST_ARGS=(--title "$TITLE" --window-mode)
start_host "${HOST_ARGS[@]}"

case "$SCENARIO" in
  shown-cancel)
    click "$WID" $CANCEL_X $CANCEL_Y
    expect_cancelled
    ;;
  title-close)
    click "$WID" 485 15 # the title bar's close button, 30 x 30 at (470, 0)
    expect_cancelled
    ;;
  escape)
    xdotool windowfocus --sync "$WID" || true
    xdotool key Escape
    # The picker handles its input in order: once the pointer's hover shows on Cancel, the
    # Escape before it has been handled too.
    cancel_sum() { screen_sum 70x26+$((710 + 330))+$((284 + 478)); }
    before=$(cancel_sum)
    xdotool mousemove --window "$WID" $CANCEL_X $CANCEL_Y
    wait_changed 10 "$before" cancel_sum || _e2e_host_ended || fail "Cancel showed no hover"
    kill -0 "$HOST_PID" 2>/dev/null || fail "Escape closed the picker"
    find_window 500 512 >/dev/null || fail "the dialog went away after Escape"
    shot after-escape
    click "$WID" $CANCEL_X $CANCEL_Y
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
    shot checked
    click "$WID" $OK_X $OK_Y
    expect_printed "$TMP/data"
    ;;
  scroll)
    # What the view shows, as a checksum of its pixels.
    view_sum() {
      import -window root -crop 485x440+711+314 +repage rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
    }
    before=$(view_sum)
    xdotool mousemove --window "$WID" 250 200
    xdotool click --repeat 5 --delay 50 5 # wheel down
    wait_changed 10 "$before" view_sum || fail "the wheel did not scroll the rows"
    wait_still 10 0.3 view_sum || fail "the rows kept moving after the wheel"
    shot wheel
    after_wheel=$(view_sum)
    # Drag the thumb (10 px wide at x 488; after the wheel it spans about y 80..220) to the very bottom.
    xdotool mousemove --window "$WID" 493 150
    xdotool mousedown 1
    for y in 100 200 300 400 470 500; do
      xdotool mousemove --window "$WID" 493 "$y"
    done
    xdotool mouseup 1
    wait_changed 10 "$after_wheel" view_sum || fail "dragging the thumb did not scroll the rows"
    wait_still 10 0.3 view_sum || fail "the rows kept moving after the drag"
    shot thumb-bottom
    # The last row (the Desktop) now stands at the bottom of the view (rows 22 px, view 30..470).
    click "$WID" 70 459
    shot last-checked
    click "$WID" $OK_X $OK_Y
    expect_printed "$HOME/Desktop"
    ;;
  *) fail "unknown scenario" ;;
esac
note "passed"
