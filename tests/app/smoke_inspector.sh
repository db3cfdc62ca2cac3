#!/usr/bin/env bash
# Starts the real program under a virtual X server with a model named on the command line and
# uses the inspector as a person would: clicks a row of the scene tree, finds the node outlined
# in the accent colour in the 3D view and its name in the "Props" tab's header.
#   smoke_inspector.sh VIEWER MODEL OUTPUT_DIR
# Leaves OUTPUT_DIR/{tree,selected,props}.png and the program's log.
set -euo pipefail

viewer=$1 model=$2 out=$3
mkdir -p "$out"
source "$(dirname "$0")/../support/x_session.sh"
need_tools Xvfb openbox xprop xwininfo xdotool wmctrl import convert compare
start_x_session 1600 1000
start_window_manager

start_viewer "$viewer" "$model"
wait_for_loaded "$model" 90
# The interface reads the pointer relative to where it believes the window is: put it where
# both agree.
xdotool windowmove --sync "$main" 0 0
xdotool windowactivate --sync "$main" 2>/dev/null || wmctrl -i -a "$main"

shot() { import -window "$main" "$out/$1.png"; }
# pixel SHOT X Y: "r,g,b" there.
pixel() { convert "$out/$1.png" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }
# accent SHOT: pixels of the accent #6366f1 in the 3D view between the panels (white model
# parts must not count: the accent is first painted a colour the scene does not have).
accent() {
  convert "$out/$1.png" -crop 660x700+310+80 +repage -fuzz 6% -fill '#ff00ff' -opaque '#6366f1' \
    -fuzz 0 -fill black +opaque '#ff00ff' -fill white -opaque '#ff00ff' \
    -format '%[fx:int(mean*w*h)]' info:
}
# click X Y: press and release with the pointer at rest, as a person clicks.
click() { xdotool mousemove "$1" "$2"; sleep 0.5; xdotool click 1; }
# snap: takes the shot "now".
snap() { import -window "$main" "$out/now.png"; }
# Checks of the shot "now".
red_at_150() { convert "$out/now.png" -format '%[fx:int(255*p{150,150}.r)]' info:; }
props_shown() { snap && [[ $(red_at_150) == 21 ]]; }
outlined() { snap && (($(accent now) > 100)); }
# press X Y CHECK: clicks at (X, Y) until CHECK passes; tab X CHECK: the same on the tab strip.
# A loaded machine may draw the frame after a press seconds late, and the interface reads the
# pointer only on the frames it draws, so a press that found the pointer elsewhere is made again.
press() {
  local i
  for i in 1 2 3 4 5; do
    click "$1" "$2"
    # The frame that takes the press reads where the pointer is then: leave it there a while.
    sleep 3
    xdotool mousemove 1130 600
    wait_for 15 "$3" && return 0
  done
  return 1
}
tab() { press "$1" 124 "$2"; }

# The tree's rows: the root at y 191, then one every 24 px. Row 3 is a mesh of the chair.
row_y() { echo $((191 + 24 * $1)); }
panel() { snap && [[ $(pixel now 150 600) == "15,15,18" ]]; }
wait_for 30 panel || fail "no inspector panel: $(pixel now 150 600)"
cp "$out/now.png" "$out/tree.png"

# The 3D view outlines the node of the clicked row.
press 100 "$(row_y 3)" outlined ||
  fail "the clicked node is not outlined in the view"
cp "$out/now.png" "$out/selected.png"

# "Props": the header (surface-elevated) names the node.
tab 110 props_shown ||
  fail "the Props tab shows no header: $(pixel now 150 150)"
cp "$out/now.png" "$out/props.png"
words=$(convert "$out/props.png" -crop 240x16+32+151 +repage -threshold 40% -format '%[fx:int(mean*w*h)]' info:)
((words > 40)) || fail "the Props header has no name ($words light pixels)"

close_and_expect_clean_exit "$main" "$viewer_pid"
