#!/usr/bin/env bash
# Starts the real program under a virtual X server, changes a stored setting (the grid, with
# its key) and then takes the program's window away in one of the ways a desktop can; the
# program must end within seconds, with exit code 0 and the setting in its stored record.
#   smoke_window_lost.sh VIEWER OUTPUT_DIR MODE
# MODE: destroy (another client destroys the main window), kill (another client kills our
# connection, as xkill does), server (the X server goes away), term or int (a stop signal).
set -euo pipefail

viewer=$1 out=$2 mode=$3
mkdir -p "$out"
source "$(dirname "$0")/../support/x_session.sh"
need_tools Xvfb openbox xprop xwininfo xdotool wmctrl bc
start_x_session 1600 1000
xvfb_pid=${pids[0]}
start_window_manager

record="$XDG_CONFIG_HOME/ombrix-viewer/ombrix-viewer-v5"
start_viewer "$viewer"
wait_for 60 main_window || fail "the main window never showed"
main=$(main_window)
wait_for 10 sh -c "[ \"\$(xdotool getwindowfocus)\" = $main ]" || fail "main not focused"

# The grid's key turns the grid off; the record keeps it. (Held a moment: the first key a new
# window gets can be taken by the input method's start.)
xdotool keydown g
sleep 0.3
xdotool keyup g
wait_for 60 grep -q '"showGrid":false' "$record" || fail "the grid key changed no stored setting"

start=$(now)
case $mode in
  destroy) xdotool windowclose "$main" ;;
  kill) xdotool windowkill "$main" ;;
  server) kill "$xvfb_pid" ;;
  term) kill -TERM "$viewer_pid" ;;
  int) kill -INT "$viewer_pid" ;;
  *) fail "unknown mode $mode" ;;
esac
wait_for 8 sh -c "! kill -0 $viewer_pid" || {
  top -b -n 1 -p "$viewer_pid" | tail -2 || true
  fail "the program still runs 8 s after its window went ($mode)"
}
code=0
wait "$viewer_pid" || code=$?
echo "smoke: the program ended $(elapsed "$start") s after its window went ($mode), exit code $code"
[[ $code == 0 ]] || fail "exit code $code"
grep -q '"showGrid":false' "$record" || fail "the stored record lost the setting: $(cat "$record")"
echo "smoke: ok"
