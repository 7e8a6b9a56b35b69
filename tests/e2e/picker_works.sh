#!/usr/bin/env bash
# Drives the real folvane-host through the picker's work with xdotool:
# expanding folders, checking rows, the background load of a large folder,
# hidden items and single selection.
#   picker_works.sh HOST ARTEFACT_DIR SCENARIO
# Scenarios: check-ok, large-folder, hidden, single.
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
