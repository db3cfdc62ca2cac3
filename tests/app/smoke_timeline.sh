#!/usr/bin/env bash
# Starts the real program under a virtual X server with a model of three clips named on the
# command line and uses the player bar as a person would: opens the clip menu, picks "Run" (the
# third clip), and sees the model move and the elapsed time advance; pauses with the play
# button and sees both stand still.
#   smoke_timeline.sh VIEWER MODEL OUTPUT_DIR
# Leaves OUTPUT_DIR/{bar,menu,playing,later,paused,still}.png and the program's log.
set -euo pipefail

viewer=$1 model=$2 out=$3
mkdir -p "$out"
source "$(dirname "$0")/../support/x_session.sh"
need_tools Xvfb openbox xprop xwininfo xdotool wmctrl bc import compare convert
start_x_session 1600 1000
start_window_manager

start_viewer "$viewer" "$model"
wait_for_loaded "$model" 30
read -r x y < <(xwininfo -id "$main" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} END{print x, y}')

# The bar under the 3D view, between the side panels (300 px each, 4 px splitters): 56 px high at
# the window's bottom; its controls centred on one line.
bar_x=304 bar_w=672 mid=772
selector_x=$((bar_x + 16 + 28 + 12 + 1 + 12))  # after the minimize button and a divider
selector_w=120                                   # "Survey" and "Run" fit the narrowest selector
elapsed_x=$((selector_x + selector_w + 12 + 1 + 12 + 120 + 12))

shot() { sleep "${2:-0.6}"; import -window "$main" "$out/$1.png"; }
# pixel SHOT X Y: the colour there as "r,g,b".
pixel() {
  convert "$out/$1.png" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
# changed A B X Y W H [PIXELS]: more than PIXELS (default 20) differ inside the rectangle.
changed() {
  local n
  convert "$out/$1.png" -crop "$5x$6+$3+$4" +repage "$out/crop-a.png"
  convert "$out/$2.png" -crop "$5x$6+$3+$4" +repage "$out/crop-b.png"
  n=$(compare -metric AE -fuzz 2% "$out/crop-a.png" "$out/crop-b.png" null: 2>&1 || true)
  n=${n%% *}
  echo "smoke: $1 -> $2 in ${5}x$6+$3+$4: $n pixels differ"
  (($(printf '%.0f' "$n") > ${7:-20}))
}
click() {
  xdotool mousemove $((x + $1)) $((y + $2))
  sleep 0.3
  xdotool click 1
}

wait_for 30 window_shows "$main" $((bar_x + 6)) $((mid + 20)) "15,15,18" || true
shot bar 1
# The bar's surface, and the selector's hover-surface box with a muted (stopped) status dot.
[[ $(pixel bar $((bar_x + 6)) $((mid + 20))) == "15,15,18" ]] || fail "no player bar: $(pixel bar $((bar_x + 6)) $((mid + 20)))"
[[ $(pixel bar $((selector_x + 16)) $mid) == "92,92,102" ]] || fail "the clip plays before it was asked: $(pixel bar $((selector_x + 16)) $mid)"

click $((selector_x + 50)) $mid
# Three rows of 46 px (44 and a 2 px gap) in 6 px of padding, 8 px above the selector.
menu_bottom=$((mid - 16 - 8))
run_row=$((menu_bottom - 6 - 22))
# A loaded machine may take seconds from a click to the frame that shows it: wait on the picture.
menu_open() { shot menu 0.3; changed bar menu "$selector_x" $((menu_bottom - 148)) 240 148 500; }
wait_for 20 menu_open || fail "the clip menu did not open"
click $((selector_x + 120)) $run_row
status_is() { shot "$1" 0.3; [[ $(pixel "$1" $((selector_x + 16)) $mid) == "$2" ]]; }
wait_for 20 status_is playing "0,201,80" || fail "the chosen clip is not playing: $(pixel playing $((selector_x + 16)) $mid)"
changed menu playing "$selector_x" $((menu_bottom - 148)) 240 140 500 || fail "the clip menu did not close"
moved() {
  shot later 0.3
  changed playing later "$bar_x" 80 "$bar_w" 580 300 && changed playing later "$elapsed_x" $((mid - 8)) 42 16
}
wait_for 20 moved || fail "the model does not move or the elapsed time does not advance"

# The play button (40 px, after "Previous Frame") pauses: nothing moves any more.
click $((selector_x + selector_w + 12 + 1 + 12 + 32 + 8 + 20)) $mid
wait_for 20 status_is paused "92,92,102" || fail "the play button did not pause"
shot paused 0.5
shot still 0.8
changed paused still "$elapsed_x" $((mid - 8)) 42 16 && fail "the elapsed time runs while paused"
changed paused still "$bar_x" 80 "$bar_w" 580 300 && fail "the model moves while paused"

close_and_expect_clean_exit "$main" "$viewer_pid"
