#!/usr/bin/env bash
# Screenshots of the real program's window under a virtual X server, to check that a change to
# how the interface is drawn leaves every pixel as it was: run it with the program before and
# after the change and compare the pictures (`compare -metric AE before.png after.png null:`).
#   interface_shots.sh VIEWER MODEL OUTPUT_PREFIX
# Writes OUTPUT_PREFIX-1280x800.png and OUTPUT_PREFIX-800x600.png (the whole screen, the window
# filling it, the pointer resting low on the right panel, where nothing reacts: a hover's fade
# may stop at a different step from run to run).
set -euo pipefail

viewer=$1 model=$2 prefix=$3
out=$(mktemp -d)
source "$(dirname "$0")/../tests/support/x_session.sh"
need_tools Xvfb xdotool xwininfo import

for size in 1280x800 800x600; do
  w=${size%x*} h=${size#*x}
  start_x_session "$w" "$h"
  start_viewer "$viewer" "$model"
  wait_for_loaded "$model" 60
  xdotool windowsize --sync "$main" "$w" "$h" windowmove --sync "$main" 0 0
  xdotool mousemove $((w - 150)) $((h - 10))
  # Long enough for the layout, the model's first frame and any fading notice to settle.
  sleep 15
  import -window root "$prefix-$size.png"
  kill "$viewer_pid"
  wait "$viewer_pid" 2>/dev/null || true
  cleanup
  pids=()
  displayfile=$(mktemp)
done
rm -rf "$out"
