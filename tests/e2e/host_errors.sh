#!/usr/bin/env bash
# folvane-host without its module, or with a module that lacks an entry point:
# one line on the standard error, nothing on the standard output, exit status 2;
# the same without a display.
#   host_errors.sh HOST NO_SYMBOLS_LIB GET_CLASS_ONLY_LIB
set -euo pipefail
HOST=${1:?host}
NONE=${2:?library without entry points}
HALF=${3:?library with Get_Class only}

TMP=$(mktemp -d /tmp/folvane-host-errors-XXXXXX)
trap 'rm -rf "$TMP"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$TMP/runtime HOME=$TMP/home LC_ALL=C.UTF-8
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"

expect_error() { # case, expected text in the error line, command...
  local name=$1 text=$2 status=0
  shift 2
  "$@" >"$TMP/$name.out" 2>"$TMP/$name.err" || status=$?
  [ "$status" = 2 ] || { cat "$TMP/$name.err" >&2; echo "host_errors[$name]: exit status $status, expected 2" >&2; exit 1; }
  [ ! -s "$TMP/$name.out" ] || { echo "host_errors[$name]: printed $(cat "$TMP/$name.out")" >&2; exit 1; }
  [ "$(wc -l <"$TMP/$name.err")" = 1 ] || { cat "$TMP/$name.err" >&2; echo "host_errors[$name]: not one line" >&2; exit 1; }
  grep -q "^folvane-host: .*$text" "$TMP/$name.err" ||
    { cat "$TMP/$name.err" >&2; echo "host_errors[$name]: no '$text'" >&2; exit 1; }
  echo "host_errors[$name]: $(cat "$TMP/$name.err")"
}
check() { expect_error "$1" "$2" "$TMP/$1/folvane-host" --title x; } # case, expected text

mkdir -p "$TMP/missing" "$TMP/none" "$TMP/half"
cp "$HOST" "$TMP/missing/"
cp "$HOST" "$TMP/none/" && cp "$NONE" "$TMP/none/libFolvane.so"
cp "$HOST" "$TMP/half/" && cp "$HALF" "$TMP/half/libFolvane.so"
check missing "cannot load $TMP/missing/libFolvane.so: "
# The module is loaded by its own file name alone: the reason names no other file.
reason=$(sed "s|^folvane-host: cannot load $TMP/missing/libFolvane.so: ||" "$TMP/missing.err")
[ "${reason#*/}" = "$reason" ] || { echo "host_errors[missing]: another file named: $reason" >&2; exit 1; }
check none "cannot find Get_Class"
check half "cannot find Release_Class"

# Without a display: one line and the error status, never Qt's abort. The
# unreachable display has no server (its socket is checked to be absent).
nodisplay() { expect_error "$1" "$2" env "${@:3}" "$HOST"; } # case, expected text, environment...
nodisplay no-display "no display" -u DISPLAY QT_QPA_PLATFORM=xcb
nodisplay no-display-default "no display" -u DISPLAY -u QT_QPA_PLATFORM
[ ! -e /tmp/.X11-unix/X64999 ] && nodisplay unreachable-display "cannot start the Qt platform" DISPLAY=:64999 QT_QPA_PLATFORM=xcb

# A bad option is an error too, not a cancel: one line, before the module is loaded.
for mode in x 7 3 -1; do
  expect_error "check-mode-$mode" "--check-mode" "$HOST" --check-mode "$mode"
done
# The modes the picker knows pass the check: the host without its module gets as far as loading it.
for mode in 0 1 2; do
  expect_error "check-mode-$mode-passes" "cannot load" "$TMP/missing/folvane-host" --check-mode "$mode"
done
# The host's command line is its own before Qt sees it: an option's value that looks
# like a Qt option stays that value, and what follows "--" is the host's (which takes
# no arguments), never Qt's.
expect_error value-like-qt-option "--check-mode needs a number" "$HOST" --check-mode -platform
expect_error after-double-dash "unexpected argument --single" "$TMP/missing/folvane-host" -- --single
echo "host_errors: passed"
