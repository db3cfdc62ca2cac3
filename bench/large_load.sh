#!/usr/bin/env bash
# The scale test in the real program: opens MODEL (make_large_glb's file) in the viewer under a
# virtual X server and, from the moment the main window shows until the model is loaded and
# SETTLE seconds after, pings the window every 20 ms (window_ping: how long its event loop
# leaves input waiting). Prints the worst answer per second, the load's duration, the peak
# resident memory of the whole run (/usr/bin/time -v) and the resident memory after the load.
#   large_load.sh VIEWER WINDOW_PING MODEL [SETTLE]
set -euo pipefail
viewer=$1 ping=$2 model=$3 settle=${4:-10}
out=$(mktemp -d)
source "$(dirname "$0")/../tests/support/x_session.sh"
# No window manager: the ping's answers go to the root window, which only one client can watch.
start_x_session 1280 800
ASAN_OPTIONS=detect_leaks=0 /usr/bin/time -v -o "$out/time.txt" "$viewer" "$model" </dev/null \
  >"$out/viewer.log" 2>&1 &
time_pid=$!
pids+=($time_pid)
wait_for 20 pgrep -P "$time_pid" || fail "the viewer did not start"
viewer_pid=$(pgrep -P "$time_pid")
main_window() {
  local id
  for id in $(xdotool search --all --pid "$viewer_pid" 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" || continue
    xwininfo -id "$id" | grep -q "Width: 480\$" && continue # the splash
    echo "$id"
    return 0
  done
  return 1
}
wait_for 60 main_window || fail "the main window did not show"
window=$(main_window)
shown=$(now)
echo "main window $window shown; pinging until loaded + ${settle} s"
"$ping" "$window" 100000 20 >"$out/ping.log" 2>&1 &
ping_pid=$!
pids+=($ping_pid)
wait_for 3600 grep -q "Loaded " "$out/viewer.log" || fail "the model was not loaded"
loaded=$(elapsed "$shown")
sleep "$settle"
rss_after=$(awk '/VmRSS/ {print $2}' "/proc/$viewer_pid/status")
kill -INT "$ping_pid"
wait "$ping_pid" 2>/dev/null || true
kill "$viewer_pid"
wait "$time_pid" 2>/dev/null || true
cat "$out/ping.log"
echo "loaded ${loaded} s after the main window showed"
grep -E "Loaded |Geometry: " "$out/viewer.log" | head -2
echo "resident after the load: $((rss_after / 1024)) MB"
grep -E "Maximum resident|Elapsed|User time|System time" "$out/time.txt"
