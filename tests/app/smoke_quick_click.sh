#!/usr/bin/env bash
# Quick clicks under a virtual X server: the press and the release sent back to back with no
# pointer motion before, between or after them (a touchpad's tap), once the window has gone idle.
# A quick click on the Tools tab's Capture must write its file, and quick clicks on the 3D view's
# grid button, the player bar's minimise button and a menu's item must reach the stored record,
# without the pointer moving after the press.
#   smoke_quick_click.sh VIEWER MODEL OUTPUT_DIR
# Leaves OUTPUT_DIR/after-capture.png, after-clicks.png, the capture and the program's log.
set -euo pipefail

viewer=$1 model=$2 out=$3
mkdir -p "$out"
source "$(dirname "$0")/../support/x_session.sh"
need_tools Xvfb openbox xprop xwininfo xdotool wmctrl import
start_x_session 1600 1000
start_window_manager
export HOME="$out/home"
rm -rf "$HOME"
mkdir -p "$HOME"
record="$XDG_CONFIG_HOME/ombrix-viewer/ombrix-viewer-v5"

start_viewer "$viewer" "$model"
wait_for_loaded "$model" 90
read -r wx wy < <(xwininfo -id "$main" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')

# quick_click X Y: the pointer goes there, everything settles (the window stops drawing), then
# the press and release go out together.
quick_click() {
  xdotool mousemove $((wx + $1)) $((wy + $2))
  sleep 4
  xdotool mousedown 1 mouseup 1
}

# The Tools tab is the right panel's first; "Capture" ends its screenshot group.
capture="$HOME/Downloads/$(basename "$model" .glb).png"
quick_click 1126 383
wait_for 90 test -s "$capture" || {
  import -window "$main" "$out/after-capture.png" || true
  fail "a quick click on Capture wrote nothing (the pointer has not moved since)"
}
cp "$capture" "$out/capture.png"
import -window "$main" "$out/after-capture.png" || true

# The 3D view's toolbar: its grid button turns the grid off, which the record keeps.
grep -q '"showGrid":false' "$record" 2>/dev/null && fail "the grid starts off"
quick_click 553 105
wait_for 60 grep -q '"showGrid":false' "$record" ||
  fail "a quick click on the grid button changed no stored setting (the pointer has not moved since)"

# The player bar's first button folds the bar to its minimised form, which the record keeps.
quick_click 333 773
wait_for 60 grep -q '"bottomPanelMinimized":true' "$record" ||
  fail "a quick click on the player's minimise button changed no stored setting"

# The View menu opens with one quick click and its "Left Panel" item hides the inspector with
# another, which the record keeps.
quick_click 73 52
quick_click 113 85
wait_for 60 grep -q '"leftPanelVisible":false' "$record" ||
  fail "quick clicks on the View menu and its Left Panel item changed no stored setting"
sleep 3
import -window "$main" "$out/after-clicks.png" || true

close_and_expect_clean_exit "$main" "$viewer_pid"
