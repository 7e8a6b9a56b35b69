#!/usr/bin/env bash
# Drives the real folvane-host through the picker's work with xdotool:
# expanding folders, checking rows, the background load of a large folder,
# hidden items, single selection and wheeling through a long folder.
#   picker_works.sh HOST ARTEFACT_DIR SCENARIO
# Scenarios: check-ok, large-folder, hidden, single, newline-name, newline-null,
# outside-files, wheel-rows.
# See e2e_common.sh for the environment it runs in.
set -euo pipefail
. "$(dirname "$0")/e2e_common.sh"

# Tree rows: row r starts at y = 30 + 22 r; at depth d the expander is at
# x = 1 + 23 + 21 d (11 wide) and the check box 19 further (13 wide).
row_y() { echo $((30 + 22 * $1 + 11)); }
expander_x() { echo $((1 + 23 + 21 * $1 + 5)); }
checkbox_x() { echo $((1 + 23 + 21 * $1 + 19 + 6)); }
expand() { click "$WID" "$(expander_x "$2")" "$(row_y "$1")"; } # row depth
check() { click "$WID" "$(checkbox_x "$2")" "$(row_y "$1")"; }  # row depth

# What the row view shows, as a checksum of its pixels (485 x 440 at (1, 30)).
view_sum() { screen_sum 485x440+711+314; }
# Waits up to 30 s for a view that differs from the given checksum and has
# stopped changing (a loading row animates); prints its checksum.
wait_view_settled() { # checksum-to-leave
  wait_changed 30 "$1" view_sum && wait_still 30 0.4 view_sum && view_sum
}
# Turns the wheel towards the user, one notch per click, over the middle of the view.
wheel_down() { # notches
  xdotool mousemove --window "$WID" 250 200
  xdotool click --repeat "$1" --delay 2 5
}

ARGS=()
case "$SCENARIO" in
  check-ok)
    mkdir -p "$TMP/data/f1" "$TMP/data/f2"
    : > "$TMP/data/f1/in.txt"
    : > "$TMP/data/f2/x.txt"; : > "$TMP/data/f2/y.txt"; : > "$TMP/data/f2/z.txt"
    ;;
  large-folder)
    # 100,000 sub-folders, each with a file, so that every one needs its own listing:
    # enough to be still loading when the close button is clicked right after.
    mkdir -p "$TMP/data/big"
    (cd "$TMP/data/big" && seq -f 'sub%06g' 1 100000 | xargs mkdir && seq -f 'sub%06g/a.txt' 1 100000 | xargs touch)
    ;;
  hidden)
    mkdir -p "$TMP/data/.secret"
    : > "$TMP/data/.secret/s.txt"; : > "$TMP/data/v.txt"
    ;;
  single)
    : > "$TMP/data/a.txt"; : > "$TMP/data/b.txt"
    ARGS=(--single)
    ;;
  newline-name | newline-null)
    # A folder named "evil" and a newline, so that a line-by-line reader would
    # take the chosen path of its etc/passwd for two, the second "/etc/passwd".
    mkdir -p "$TMP/data/evil"$'\n'"/etc"
    : > "$TMP/data/evil"$'\n'"/etc/passwd"
    [ "$SCENARIO" = newline-null ] && ARGS=(--null)
    ;;
  outside-files)
    # The Computer description and the registry as a device or a FIFO: never
    # read, the dialog comes up as without them.
    mkfifo "$TMP/fifo"
    for files in "/dev/zero $TMP/registry.ini" "$TMP/fifo $TMP/registry.ini" \
      "$TMP/computer.txt /dev/zero" "$TMP/computer.txt $TMP/fifo"; do
      read -r ZT_SHELL_COMPUTER ZT_REGISTRY <<<"$files"
      export ZT_SHELL_COMPUTER ZT_REGISTRY
      start_host
      note "shown with ZT_SHELL_COMPUTER=$ZT_SHELL_COMPUTER ZT_REGISTRY=$ZT_REGISTRY"
      click "$WID" $CANCEL_X $CANCEL_Y
      expect_cancelled
    done
    note "passed"
    exit 0
    ;;
  wheel-rows)
    # 3,000 files: rows 2 (f0001) to 3001 (f3000) once Data is expanded, the Desktop at 3002.
    (cd "$TMP/data" && seq -f 'f%04g.txt' 1 3000 | xargs touch)
    ;;
  *) fail "unknown scenario" ;;
esac

start_host "${ARGS[@]}"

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
    # The hint stays until closed, also after the load has ended behind it: the loading
    # animation left of big's expander has stopped (its frames change every 100 ms).
    loading_sum() { screen_sum 100x22+$((710 + 1))+$((284 + $(row_y 2) - 11)); }
    wait_still 60 0.5 loading_sum || fail "the folder was still loading after 60 s"
    window_shown "$HINT" || fail "the hint went away by itself"
    click "$HINT" 367 149 # its OK, 70 x 26 at (332, 136)
    hint_gone() { ! window_shown "$HINT"; }
    wait_for 10 hint_gone || fail "the hint did not close"
    shot loaded
    # Loaded and answering: rows 3... are big's sub-folders; check the first one.
    check 3 3
    shot checked
    click "$WID" $OK_X $OK_Y
    expect_printed "$TMP/data/big/sub000001"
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
  newline-name | newline-null)
    expand 1 1 # Data: 2 "evil\n"
    expand 2 2 # 3 etc
    expand 3 3 # 4 passwd
    check 4 4
    shot checked
    click "$WID" $OK_X $OK_Y
    wait_host || fail "the host did not end"
    if [ "$SCENARIO" = newline-name ]; then
      [ "$HOST_STATUS" = 2 ] || { cat "$TMP/err" >&2; fail "exit status $HOST_STATUS, expected 2"; }
      [ ! -s "$TMP/out" ] || fail "printed '$(cat "$TMP/out")' for a name with a newline"
      grep -q -- "--null" "$TMP/err" || { cat "$TMP/err" >&2; fail "the error does not name --null"; }
    else
      [ "$HOST_STATUS" = 0 ] || { cat "$TMP/err" >&2; fail "exit status $HOST_STATUS, expected 0"; }
      printf '%s\0' "$TMP/data/evil"$'\n'"/etc/passwd" > "$TMP/want"
      cmp -s "$TMP/out" "$TMP/want" || fail "printed '$(od -c "$TMP/out" | head -5)'"
    fi
    ;;
  wheel-rows)
    before=$(view_sum)
    expand 1 1 # Data: loads on the loader thread; the wheel waits until it is done
    loaded=$(wait_view_settled "$before") || fail "the folder did not load"
    shot loaded
    # One notch is 3 rows: 500 notches put row 1500 (f1499) at the top of the view.
    wheel_down 500
    middle=$(wait_view_settled "$loaded") || fail "the wheel did not scroll the rows"
    shot middle
    check 5 3 # view row 5: row 1505, f1504
    # 3,003 rows, 20 in view: the end is 2,983 rows down, 494 notches on and one row more.
    at=$(view_sum)
    wheel_down 494
    short=$(wait_view_settled "$at") || fail "the wheel did not scroll on"
    wheel_down 1
    bottom=$(wait_view_settled "$short") || fail "the last notch before the end did not move the rows"
    shot bottom
    # At the end a further notch changes nothing.
    wheel_down 1
    ! wait_changed 1 "$bottom" view_sum || fail "the view moved past its end"
    check 18 3 # view row 18: row 3001, f3000; the Desktop is below it
    shot checked
    click "$WID" $OK_X $OK_Y
    expect_printed "$TMP/data/f1504.txt" "$TMP/data/f3000.txt"
    ;;
esac
note "passed"
