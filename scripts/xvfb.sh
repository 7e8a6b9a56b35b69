# Sourced by scripts/run and by the end-to-end tests: an X server of the caller's own.
#
# start_private_xvfb DIR starts Xvfb on a display that Xvfb picks itself and writes to a
# descriptor once it accepts connections (-displayfd), so it never collides with a running
# server or with another caller. It waits up to 20 s, then exports DISPLAY and sets XVFB_PID;
# Xvfb's own messages go to DIR/xvfb.err. It returns 1 when the server did not start. The
# screen is 1920x1080x24, so the picker's centred dialog lands at 710,284.
start_private_xvfb() {
  local dir=$1 deadline=$((SECONDS + 20))
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.err" &
  XVFB_PID=$!
  # The number and its newline mean the server is ready.
  until [ -s "$dir/display" ] && [ "$(wc -l <"$dir/display")" -ge 1 ]; do
    kill -0 "$XVFB_PID" 2>/dev/null || return 1
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
  DISPLAY=":$(head -n 1 "$dir/display")"
  export DISPLAY
  unset XAUTHORITY
}
