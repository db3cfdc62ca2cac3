#!/usr/bin/env bash
# The main window's cost while nothing changes: starts the real program under a virtual X
# server with a model, waits until it is loaded and the interface has settled, then reads the
# process's CPU time over a quiet interval. With frames on demand an idle window draws nothing.
# The first seconds after the load are not idle: the first frames of the model build its
# material programs and the environment's maps, and the loading overlay fades out; on a loaded
# machine they last several seconds, hence SETTLE (seconds) before the measurement.
#   idle_cpu.sh VIEWER MODEL [SECONDS] [SETTLE]
set -euo pipefail
viewer=$1 model=$2 seconds=${3:-10} settle=${4:-10}
out=$(mktemp -d)
source "$(dirname "$0")/../tests/support/x_session.sh"
start_x_session 1600 1000
start_window_manager
ASAN_OPTIONS=detect_leaks=0 "$viewer" "$model" </dev/null >"$out/viewer.log" 2>&1 &
viewer_pid=$!
pids+=($viewer_pid)
wait_for 60 grep -q "Loaded" "$out/viewer.log" || fail "the model was not loaded"
sleep "$settle"
ticks() { awk '{print $14 + $15}' "/proc/$viewer_pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
echo "idle CPU: $(echo "scale=2; ($after - $before) * 100 / $hz / $seconds" | bc) % of one core over ${seconds} s"
