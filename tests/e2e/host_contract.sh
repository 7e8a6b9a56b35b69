#!/usr/bin/env bash
# The host towards the program that started it: the real folvane-host under Xvfb with its
# standard streams closed or unwritable, and an option of its own that Qt also knows.
#   host_contract.sh HOST ARTEFACT_DIR SCENARIO
# Scenarios:
#   closed-stdout, dev-full, closed-pipe: OK with a checked row gives exit status 2 and one
#     line on the standard error, since the path could not be printed;
#   closed-stderr: the picker appears and prints the checked path;
#   title-without-value: --title (and -title) as the last argument is an error (exit 2, one
#     line), not the picker with its own title.
# See e2e_common.sh for the environment it runs in.
set -euo pipefail
. "$(dirname "$0")/e2e_common.sh"

# One line on the standard error, naming what the host could not do.
expect_one_error_line() { # text
  [ "$(wc -l <"$TMP/err")" = 1 ] || { cat "$TMP/err" >&2; fail "not one line on the standard error"; }
  grep -q "^folvane-host: .*$1" "$TMP/err" || { cat "$TMP/err" >&2; fail "no '$1' on the standard error"; }
  note "$(cat "$TMP/err")"
}

# Checks the Data row, presses OK and waits for the host's end.
check_data_and_ok() {
  click "$WID" 70 63 # the check box of row 1 (Data): row at (1, 52), box at (63, 5)
  click "$WID" $OK_X $OK_Y
  wait_host || fail "the host did not end after OK"
}

expect_print_failed() {
  check_data_and_ok
  [ "$HOST_STATUS" = 2 ] || { cat "$TMP/err" >&2; fail "exit status $HOST_STATUS, expected 2"; }
  expect_one_error_line "cannot print the chosen paths"
}

case "$SCENARIO" in
  closed-stdout)
    # Closed, its descriptor would go to the next file or to the X connection.
    launch_host() { "$HOST" "$@" >&- 2>"$TMP/err" & }
    start_host
    expect_print_failed
    ;;
  dev-full)
    launch_host() { "$HOST" "$@" >/dev/full 2>"$TMP/err" & }
    start_host
    expect_print_failed
    ;;
  closed-pipe)
    # A pipe whose reader has gone: opened once by this script, then closed.
    mkfifo "$TMP/pipe"
    launch_host() {
      "$HOST" "$@" >"$TMP/pipe" 2>"$TMP/err" &
      exec 3<"$TMP/pipe"
      exec 3<&-
    }
    start_host
    expect_print_failed
    ;;
  closed-stderr)
    # Without a runtime folder Qt warns at its start, once the X connection is open.
    launch_host() { env -u XDG_RUNTIME_DIR "$HOST" "$@" >"$TMP/out" 2>&- & }
    start_host
    check_data_and_ok
    [ "$HOST_STATUS" = 0 ] || fail "exit status $HOST_STATUS, expected 0 (accepted)"
    [ "$(cat "$TMP/out")" = "$TMP/data" ] || fail "printed '$(cat "$TMP/out")', expected '$TMP/data'"
    ;;
  title-without-value)
    for option in --title -title; do
      "$HOST" --single "$option" >"$TMP/out" 2>"$TMP/err" &
      HOST_PID=$!
      ! find_window 500 512 >/dev/null || { shot "$option"; fail "$option without a value opened the picker"; }
      wait_host || fail "the host did not end"
      [ "$HOST_STATUS" = 2 ] || { cat "$TMP/err" >&2; fail "$option: exit status $HOST_STATUS, expected 2"; }
      [ ! -s "$TMP/out" ] || fail "$option: printed $(cat "$TMP/out")"
      expect_one_error_line "$option"
    done
    ;;
  *) fail "unknown scenario" ;;
esac
note "passed"
